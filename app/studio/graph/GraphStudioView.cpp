/*
 * Builds the graph tab once and then keeps it in step with the model. Controls write to the
 * AppModel and do not touch each other; the model's changed signal leads to refresh, which copies
 * functions, colours and the angle mode back into the widgets. Rows are tied to functions by
 * position, so refresh compares rowIDs_ with the model's ids and rebuilds the rows when they
 * differ. The plot area stands apart from this: setShowTable throws it away and builds either the
 * canvas with its tools or the value table in its place.
 */
#include "app/studio/graph/GraphStudioView.h"

#include "app/face/PlotCanvas.h"
#include "app/model/AppModel.h"
#include "app/paint/KeptCheckBox.h"
#include "app/paint/KeptPaint.h"
#include "app/paint/KeptScrollBar.h"
#include "app/paint/KeptToolButton.h"
#include "app/studio/graph/ValueTableView.h"
#include "app/studio/graph/WindowEditor.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <numbers>

namespace kx57 {

namespace {

// The button comes back without a parent; adding it to a layout that belongs to a widget gives it
// one. The symbol picks the picture, while the name becomes the object name.
QPushButton* symbolButton(const char* symbol, const char* name, const QString& tooltip)
{
    auto* button = StudioButtonStyle::button(QString(), false, nullptr, symbol);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

// Static and free of model access, so refresh can build the wanted text first and compare it with
// what the label shows.
QString GraphStudioView::hintText(bool degrees)
{
    return QString("Use X as the independent variable. Trigonometric functions follow the calculator\u2019s ") +
           (degrees ? "degrees" : "radians") + " mode.";
}

// Order matters towards the end: rebuildPlotArea needs plotLayout_, and refresh needs rowsLayout_,
// addButton_ and hint_, so both run after the widgets exist. The model is held by reference and
// must outlive the view.
GraphStudioView::GraphStudioView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBar(new KeptScrollBar(Qt::Vertical));
    // A bar that is always there keeps the content width constant, so adding a function does not
    // narrow the rows or wrap the hint anew.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setObjectName("graphContent");
    // QScrollArea turns on background filling for the widget it is given. The sheet keeps the
    // content see-through, and its id selector stops the rule from reaching the controls inside.
    content->setStyleSheet("#graphContent { background: transparent; }");
    scroll->setWidget(content);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(25, 25, 25, 25);
    stack->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* eyebrow = new SectionEyebrow("Function explorer");
    KeptPaint::keep(*eyebrow);
    titles->addWidget(eyebrow);
    auto* title = new QLabel("See the shape of it.");
    title->setFont(Fonts::serif(25, QFont::Medium));
    KeptPaint::keep(*title);
    titles->addWidget(title);
    header->addLayout(titles);
    header->addStretch(1);
    toggle_ = StudioButtonStyle::button("Value table", false);
    toggle_->setObjectName("tableToggle");
    KeptPaint::keep(*toggle_);
    // Negates the flag at the time of the click, so one button serves both directions.
    connect(toggle_, &QPushButton::clicked, this, [this] { setShowTable(!showTable_); });
    header->addWidget(toggle_, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // Function list.
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    // The rows get a layout of their own above the add button. rebuildRows can then simply append,
    // and the button stays below the last row.
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(10);
    listLayout->addLayout(rowsLayout_);
    addButton_ = StudioButtonStyle::button("Add function", false, nullptr, "plus");
    addButton_->setObjectName("addFunction");
    KeptPaint::keep(*addButton_);
    connect(addButton_, &QPushButton::clicked, this, &GraphStudioView::addFunction);
    listLayout->addWidget(addButton_, 0, Qt::AlignLeft);
    stack->addWidget(list);

    // Plot area.
    plotLayout_ = new QVBoxLayout;
    // Holds the place between the function list and the window editor, so that rebuildPlotArea can
    // add a new area without working out an index.
    plotLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(plotLayout_);

    windowEditor_ = new WindowEditor(model_);
    stack->addWidget(windowEditor_);

    hint_ = new QLabel;
    hint_->setObjectName("hint");
    hint_->setFont(Fonts::system(11));
    hint_->setWordWrap(true);
    Styling::setTextColour(hint_, Palette::muted());
    stack->addWidget(hint_);
    stack->addStretch(1);

    rebuildPlotArea();
    // Connected before the first refresh, which is called by hand with the default of all changes
    // because no signal has come yet. It creates the rows and fills in the hint.
    connect(&model_, &AppModel::changed, this, &GraphStudioView::refresh);
    refresh();
}

void GraphStudioView::setShowTable(bool show)
{
    // Asking for the view already shown must not throw away a working canvas or table.
    if (show == showTable_)
        return;
    showTable_ = show;
    // The caption names the view a click leads to, not the current one. The constructor's "Value
    // table" matches showTable_ starting as false.
    toggle_->setText(showTable_ ? "Show graph" : "Value table");
    rebuildPlotArea();
}

// Replaces the whole area instead of hiding one half, so just one of canvas_ and table_ is set
// afterwards. The constructor calls it with no old area, setShowTable with one.
void GraphStudioView::rebuildPlotArea()
{
    if (plotArea_) {
        plotArea_->hide();
        plotArea_->setParent(nullptr);
        // Deletion waits for the event loop, so an event still being handled inside the old area
        // can finish. Hiding and unparenting first take it off the screen at once.
        plotArea_->deleteLater();
    }
    // Both pointed into the area just given up, so they are cleared before the new branch sets its
    // own.
    canvas_ = nullptr;
    table_ = nullptr;
    plotArea_ = new QWidget;
    auto* layout = new QVBoxLayout(plotArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    if (showTable_) {
        table_ = new ValueTableView(model_);
        layout->addWidget(table_);
    } else {
        auto* frame = new QFrame;
        frame->setObjectName("plotFrame");
        frame->setStyleSheet(QString("#plotFrame { background: white; border: 1px solid %1; border-radius: 10px; }")
                                 .arg(Palette::line().name()));
        frame->setFixedHeight(310);
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(1, 1, 1, 1);
        canvas_ = new PlotCanvas(model_, false);
        canvas_->setObjectName("plot");
        frameLayout->addWidget(canvas_);
        layout->addWidget(frame);

        auto* tools = new QHBoxLayout;
        auto* caption = new QLabel("DRAG TO TRACE");
        caption->setFont(Fonts::tracked(Fonts::mono(9, QFont::Medium), 1));
        Styling::setTextColour(caption, Palette::muted());
        tools->addWidget(caption, 0, Qt::AlignVCenter);
        tools->addStretch(1);
        auto* zoomIn = symbolButton("plus.magnifyingglass", "zoomIn", "Zoom in");
        // The factor scales the window, not the picture: 0.5 shows a smaller range and so zooms
        // in, 2 shows a larger one.
        connect(zoomIn, &QPushButton::clicked, this, [this] { model_.zoom(0.5); });
        auto* zoomOut = symbolButton("minus.magnifyingglass", "zoomOut", "Zoom out");
        connect(zoomOut, &QPushButton::clicked, this, [this] { model_.zoom(2); });
        auto* standard = StudioButtonStyle::button("Standard", false);
        standard->setObjectName("standard");
        connect(standard, &QPushButton::clicked, this, &GraphStudioView::standardWindow);
        auto* trig = StudioButtonStyle::button("Trig", false);
        trig->setObjectName("trig");
        connect(trig, &QPushButton::clicked, this, &GraphStudioView::trigWindow);
        for (auto* button : {zoomIn, zoomOut, standard, trig}) {
            KeptPaint::keep(*button);
            tools->addWidget(button, 0, Qt::AlignVCenter);
        }
        layout->addLayout(tools);
    }
    plotLayout_->addWidget(plotArea_);
}

// Creates the controls and their connections but leaves switch state, expression and colour to
// refresh. The handlers capture the position and look up the function's id when they run, which is
// right as long as the rows are rebuilt whenever the id list changes.
GraphStudioView::FunctionRow GraphStudioView::makeRow(std::size_t position)
{
    FunctionRow row;
    auto* frame = new QFrame;
    frame->setObjectName(QString("function%1").arg(position));
    // The id selector, such as #function0, limits border and background to the frame; a bare rule
    // would also draw them around the controls within.
    frame->setStyleSheet(QString("#%1 { background: white; border: 1px solid %2; border-radius: 7px; }")
                             .arg(frame->objectName(), Palette::line().name()));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    row.enabled = new KeptCheckBox;
    row.enabled->setObjectName("enabled");
    Styling::takeNoFocusFromClicks(row.enabled);
    // Uses clicked rather than toggled, because setChecked in refresh emits toggled but not
    // clicked. The model's own state is therefore not sent back to it.
    connect(row.enabled, &QCheckBox::clicked, this, [this, position](bool on) {
        // The position may lie past the end if the list has shrunk since the row was made, so it
        // is checked before indexing.
        if (position < model_.functions().size())
            model_.setFunctionEnabled(model_.functions()[position].id, on);
    });
    layout->addWidget(row.enabled, 0, Qt::AlignVCenter);

    // Positions count from 0 and labels from 1, so position 0 is shown as Y1.
    row.label = new QLabel(QString("Y%1").arg(position + 1));
    row.label->setObjectName("label");
    row.label->setFont(Fonts::mono(11, QFont::Bold));
    KeptPaint::keep(*row.label);
    layout->addWidget(row.label, 0, Qt::AlignVCenter);

    row.expression = new QLineEdit;
    row.expression->setObjectName("expression");
    row.expression->setFrame(false);
    row.expression->setPlaceholderText("e.g. sin(X)");
    row.expression->setFont(Fonts::mono(13));
    row.expression->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    Styling::showStartWhenIdle(row.expression);
    KeptPaint::keep(*row.expression);
    // textEdited reports typing but not setText, so the text refresh writes does not come back as
    // an edit.
    connect(row.expression, &QLineEdit::textEdited, this, [this, position](const QString& text) {
        if (position < model_.functions().size())
            model_.setFunctionExpression(model_.functions()[position].id, text.toStdString());
    });
    connect(row.expression, &QLineEdit::returnPressed, this, &GraphStudioView::submit);
    layout->addWidget(row.expression, 1, Qt::AlignVCenter);

    row.remove = new KeptToolButton;
    row.remove->setObjectName("remove");
    row.remove->setAutoRaise(true);
    row.remove->setIcon(Symbols::icon("xmark", 9, Palette::muted()));
    row.remove->setToolTip("Remove function");
    row.remove->setStyleSheet("QToolButton { border: none; background: transparent; }");
    Styling::takeNoFocusFromClicks(row.remove);
    connect(row.remove, &QToolButton::clicked, this, [this, position] { removeFunction(position); });
    layout->addWidget(row.remove, 0, Qt::AlignVCenter);

    row.widget = frame;
    return row;
}

void GraphStudioView::rebuildRows()
{
    // A row's own remove button may be what led here: take the rows out of the
    // tree now and free them once the click has been handled.
    for (auto& row : rows_) {
        row.widget->hide();
        row.widget->setParent(nullptr);
        row.widget->deleteLater();
    }
    rows_.clear();
    // rows_ and rowIDs_ are cleared and refilled together: entry i of each belongs to function i,
    // and refresh relies on this when it indexes rows_.
    rowIDs_.clear();
    for (std::size_t i = 0; i < model_.functions().size(); ++i) {
        rows_.push_back(makeRow(i));
        rowsLayout_->addWidget(rows_.back().widget);
        rowIDs_.push_back(model_.functions()[i].id);
    }
}

// Runs for each model change, including those caused by typing in one of its own rows. It
// therefore writes to a control just when the value differs, and keeps the rows while the ids are
// the same, so focus and cursor survive.
void GraphStudioView::refresh(ChangeSet changes)
{
    if (!changes.hasAny({Part::graph, Part::calculator}))
        return;
    const auto& functions = model_.functions();
    // Compares length first, then ids in order. With rows for a, b, c, removing b fails on length
    // (2 against 3), while swapping a and b fails at index 0. A changed expression keeps its id
    // and its row.
    bool sameRows = functions.size() == rowIDs_.size();
    for (std::size_t i = 0; sameRows && i < functions.size(); ++i)
        sameRows = functions[i].id == rowIDs_[i];
    if (!sameRows)
        rebuildRows();

    for (std::size_t i = 0; i < functions.size(); ++i) {
        const GraphFunction& function = functions[i];
        FunctionRow& row = rows_[i];
        // The row's frame has a style sheet, which overrides palettes below it.
        // Restyled only when the colour changes: a style sheet set again, even
        // the same one, restyles the control, and a model change comes with
        // each keystroke and each trace step.
        if (row.shownColour != function.colorIndex) {
            // A new row starts at -1, so its first pass here applies the colour of any function
            // numbered from 0.
            row.shownColour = function.colorIndex;
            const QString tint = Palette::curve(function.colorIndex).name();
            row.enabled->setStyleSheet(
                QString("QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid %1; border-radius: 3px;"
                        " background: white; }"
                        "QCheckBox::indicator:checked { background: %1; }")
                    .arg(tint));
            row.label->setStyleSheet(QString("color: %1;").arg(tint));
        }
        if (row.enabled->isChecked() != function.enabled)
            row.enabled->setChecked(function.enabled);
        const QString expression = QString::fromStdString(function.expression);
        // setText moves the cursor to the end and drops the selection and undo history. Without
        // this test, typing in the middle of an expression would throw the cursor to the end after
        // each key.
        if (row.expression->text() != expression)
            row.expression->setText(expression);
        // A single function keeps its row: the list never becomes empty here.
        // (Showing or hiding a control as it already is does nothing.)
        row.remove->setVisible(functions.size() >= 2);
    }
    // The button is still there with nine functions, so a tenth can be added, and it goes at ten.
    // The limit lives here; addFunction does not check it.
    addButton_->setVisible(functions.size() <= 9);
    const QString hint = hintText(model_.angleMode() == AngleMode::degrees);
    if (hint_->text() != hint)
        hint_->setText(hint);
}

void GraphStudioView::submit()
{
    model_.setPage(LCDPage::graph);
    model_.save();
}

void GraphStudioView::removeFunction(std::size_t position)
{
    // Works on a copy, so the model's list changes in one step through setFunctions, not while it
    // is being edited.
    auto functions = model_.functions();
    if (position >= functions.size())
        return;
    functions.erase(functions.begin() + static_cast<std::ptrdiff_t>(position));
    model_.setFunctions(std::move(functions));
    // Functions behind the removed one move down by one, so an old trace index could mean another
    // function or none. Index 0 is valid while one function remains.
    model_.setTraceFunction(0);
    model_.save();
}

void GraphStudioView::addFunction()
{
    GraphFunction function;
    function.id = Uuid::random();
    function.enabled = true;
    // Takes the count before the new function is added: with two functions present, the third gets
    // colour index 2.
    function.colorIndex = static_cast<std::int64_t>(model_.functions().size());
    model_.addFunction(std::move(function));
    model_.save();
}

void GraphStudioView::standardWindow()
{
    model_.setWindow(GraphWindow{-10, 10, -10, 10});
    model_.save();
}

void GraphStudioView::trigWindow()
{
    // About 6.283, so in radians the window spans two full periods of sin(X), and the height of 2
    // leaves room above its peaks at 1.
    const double twoPi = 2 * std::numbers::pi;
    model_.setWindow(GraphWindow{-twoPi, twoPi, -2, 2});
    model_.save();
}

} // namespace kx57
