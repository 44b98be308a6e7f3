/*
 * Builds the TI-BASIC tab and keeps it in step with the model. Clicks, menu choices and typing
 * call the model; its changed signal then runs refresh, which writes the stored state back into
 * the widgets, so the view holds little state of its own. Library rows and the editor are costly
 * to replace, so refresh compares keys and ids first and calls rebuildRows or rebuildEditor when
 * these differ. Renaming and deleting are two-step: begin stores the program's id and opens a
 * dialog without blocking, and a later signal finishes or cancels. The id is cleared before the
 * model is called, so a second signal finds nothing to do.
 */
#include "app/studio/basic/BasicStudioView.h"

#include "app/model/AppModel.h"
#include "app/studio/basic/BasicConsoleView.h"
#include "app/studio/basic/BasicDeleteAlert.h"
#include "app/studio/basic/BasicProgramRow.h"
#include "app/studio/basic/BasicRenameSheet.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/RunHint.h"
#include "app/widgets/StudioButtonStyle.h"
#include "app/widgets/WrappedTextView.h"
#include "core/basic/TIBasicExamples.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kx57 {

namespace {

constexpr int libraryWidth = 135;
// With 100 programs stored, refresh disables the plus button; with 99 it is still enabled outside
// a run.
constexpr std::size_t libraryLimit = 100;

// One dimension is fixed at a pixel and the other is left to the layout. The line comes back
// without a parent; the layout it is added to gives it one.
QFrame* hairline(Qt::Orientation orientation)
{
    auto* line = new QFrame;
    line->setStyleSheet(QString("background: %1;").arg(Palette::line().name()));
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QLabel* symbolLabel(const char* symbol, double size, const QColor& colour)
{
    auto* label = new QLabel;
    label->setPixmap(Symbols::pixmap(symbol, size, colour));
    return label;
}

// A borderless button: symbol and optional text, no chrome.
QToolButton* plainButton(const QString& text, const char* symbol, double size, const QColor& colour)
{
    // One size serves both the icon and the font, so symbol and text stay in proportion. An empty
    // text selects the icon-only style, which leaves no gap beside the symbol.
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setText(text);
    button->setIcon(Symbols::icon(symbol, size, colour));
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setFont(Fonts::system(size));
    // A tool button with a menu would draw a small arrow; the second rule removes it and the width
    // it takes.
    button->setStyleSheet(QString("QToolButton { border: none; background: transparent; color: %1; }"
                                  "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(colour.name()));
    Styling::takeNoFocusFromClicks(button);
    return button;
}

} // namespace

// Counts line feeds and adds one: "A\nB" holds one and gives 2, "A\nB\n" holds two and gives 3.
// The text is also part of a row's key in refresh, so a new count rebuilds the rows.
QString BasicStudioView::lineCountText(const std::string& source)
{
    // Pieces between line feeds: an empty source is one line, a final line
    // feed starts another.
    const auto count = std::count(source.begin(), source.end(), '\n') + 1;
    return QString::number(count) + " lines";
}

QString BasicStudioView::byteCountText(const std::string& source)
{
    // This is the length of the stored string in bytes, not in characters: a θ in UTF-8 adds 2.
    return QString::number(source.size()) + " bytes";
}

const QString& BasicStudioView::syntaxReference()
{
    // Built on the first call and kept for the program's life, which is what makes it valid to
    // return a reference.
    static const QString text = QString::fromUtf8("Store: 42\u2192A or 42->A   \u00B7   Display: Disp \"HELLO\",A\n"
                                                  "Input: Prompt A,B   \u00B7   Loops: For(I,1,10) \u2026 End\n"
                                                  "If A>0 / Then / \u2026 / Else / \u2026 / End   \u00B7   Calls: prgmNAME\n"
                                                  "A\u2013Z, \u03B8 and Ans are shared with the calculator and Python.");
    return text;
}

// The name stays the key that addExample looks up; the title is for display. An example without a
// case here is listed under its own name, so adding one needs no change.
QString BasicStudioView::exampleTitle(const std::string& name)
{
    if (name == "QUAD")
        return "Quadratic roots";
    if (name == "FIB")
        return "Fibonacci sequence";
    if (name == "GUESS")
        return "Guess the number";
    return QString::fromStdString(name);
}

// The order matters: refresh uses the rows' layout, the buttons, the stacked pages and the console
// column's labels without checking them for null, so both the connection and the first refresh
// come after everything is built.
BasicStudioView::BasicStudioView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeHeader());

    auto* work = new QWidget;
    // The name lets the style sheet select this widget alone; a bare rule would pass its
    // background and border on to the children.
    work->setObjectName("basicWork");
    // Makes a plain QWidget paint the background and border its style sheet asks for.
    work->setAttribute(Qt::WA_StyledBackground, true);
    work->setStyleSheet(QString("#basicWork { background: rgba(255, 255, 255, 77); border-top: 1px solid %1; }")
                            .arg(Palette::line().name()));
    auto* workLayout = new QHBoxLayout(work);
    // The top margin of 1 leaves the border's pixel uncovered by the children.
    workLayout->setContentsMargins(0, 1, 0, 0);
    workLayout->setSpacing(0);
    workLayout->addWidget(makeLibrary(), 0);
    workLayout->addWidget(hairline(Qt::Vertical));

    auto* right = new QWidget;
    // Holds two pages, the empty state and the editor column. refresh picks one by whether there
    // is an active program.
    right_ = new QStackedLayout(right);
    emptyState_ = makeEmptyState();
    right_->addWidget(emptyState_);

    // Editor column: header, hairline, editor, footer, console.
    editorColumn_ = new QWidget;
    auto* column = new QVBoxLayout(editorColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName("editorHeader");
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet("#editorHeader { background: rgba(255, 255, 255, 153); }");
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 10, 14, 10);
    headerLayout->setSpacing(9);
    title_ = new QLabel;
    title_->setObjectName("editorTitle");
    title_->setFont(Fonts::mono(12, QFont::DemiBold));
    headerLayout->addWidget(title_, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    runHint_ = new RunHint(Palette::muted());
    headerLayout->addWidget(runHint_, 0, Qt::AlignVCenter);
    run_ = StudioButtonStyle::button("Run", true, nullptr, "play.fill");
    run_->setObjectName("run");
    connect(run_, &QPushButton::clicked, this, [this] { model_.runProgram(std::nullopt); });
    headerLayout->addWidget(run_, 0, Qt::AlignVCenter);
    stop_ = StudioButtonStyle::button("Stop", true, nullptr, "stop.fill");
    stop_->setObjectName("stop");
    connect(stop_, &QPushButton::clicked, this, [this] { model_.stopProgram(); });
    headerLayout->addWidget(stop_, 0, Qt::AlignVCenter);

    programMenu_ = plainButton(QString(), "ellipsis", 12, Palette::ink());
    programMenu_->setObjectName("programMenu");
    programMenu_->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership of a menu given to setMenu, so the menu gets the button
    // as its parent to be deleted with it.
    auto* menu = new QMenu(programMenu_);
    // The active program is looked up when the item is chosen, not when the menu is built, so one
    // menu serves whichever program is selected by then.
    renameAction_ = menu->addAction("Rename\u2026", this, [this] {
        if (auto program = model_.activeProgram())
            beginRename(program->id);
    });
    menu->addAction("Export source\u2026", this, [this] { model_.exportProgram(); });
    menu->addSeparator();
    deleteAction_ = menu->addAction("Delete\u2026", this, [this] {
        if (auto program = model_.activeProgram())
            beginDelete(program->id);
    });
    programMenu_->setMenu(menu);
    headerLayout->addWidget(programMenu_, 0, Qt::AlignVCenter);
    // Header and hairline take places 0 and 1 of the column. rebuildEditor inserts the editor at
    // the fixed place 2, so a widget added above this point means changing that number too.
    column->addWidget(header);
    column->addWidget(hairline(Qt::Horizontal));

    // The editor itself is made per program (rebuildEditor).
    column->addStretch(0);

    auto* footer = new QWidget;
    footer->setObjectName("editorFooter");
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QString("#editorFooter { background: %1; }").arg(Palette::paper().name()));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(14, 10, 14, 10);
    footerLayout->setSpacing(8);
    auto* footerRow = new QHBoxLayout;
    auto* language = new QLabel("TI-BASIC");
    language->setFont(Fonts::tracked(Fonts::mono(9, QFont::DemiBold), 1));
    Styling::setTextColour(language, Palette::orange());
    footerRow->addWidget(language);
    auto* dot = new QLabel("\u00B7");
    Styling::setTextColour(dot, Palette::muted());
    footerRow->addWidget(dot);
    size_ = new QLabel;
    size_->setObjectName("size");
    size_->setFont(Fonts::mono(9));
    Styling::setTextColour(size_, Palette::muted());
    footerRow->addWidget(size_);
    footerRow->addStretch(1);
    auto* syntax = plainButton("Syntax", "questionmark.circle", 10, Palette::muted());
    syntax->setObjectName("syntax");
    connect(syntax, &QToolButton::clicked, this, &BasicStudioView::toggleReference);
    footerRow->addWidget(syntax);
    footerLayout->addLayout(footerRow);
    reference_ = new WrappedTextView;
    reference_->setObjectName("reference");
    reference_->setFont(Fonts::mono(10));
    reference_->setLineSpacing(referenceLineSpacing);
    reference_->setText(syntaxReference());
    Styling::setTextColour(reference_, Palette::muted());
    // Matches showReference_, which starts false.
    reference_->hide();
    footerLayout->addWidget(reference_);
    column->addWidget(footer);

    console_ = new BasicConsoleView(model_);
    column->addWidget(console_);
    right_->addWidget(editorColumn_);

    workLayout->addWidget(right, 1);
    root->addWidget(work, 1);

    // The signal's change set is passed on to refresh, which uses it to skip work. The direct call
    // below takes the default, all parts, so the first pass fills everything.
    connect(&model_, &AppModel::changed, this, &BasicStudioView::refresh);
    refresh();
}

// Both dialogs are created with the view as parent, so they are deleted after this class's own
// members are gone. A signal sent that late would run handlers that read renameID_ or deleteID_,
// hence the disconnecting here, while the members still exist.
BasicStudioView::~BasicStudioView()
{
    // The dialogs go with the view; they must not call back into it meanwhile.
    if (renameSheet_)
        renameSheet_->disconnect(this);
    if (deleteDialog_)
        deleteDialog_->disconnect(this);
}

QWidget* BasicStudioView::makeHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(25, 20, 25, 20);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* title = new QLabel("A little program. A lasting idea.");
    title->setFont(Fonts::serif(21, QFont::Medium));
    titles->addWidget(title);
    auto* subtitle = new QLabel("The language you remember, with room to think.");
    subtitle->setFont(Fonts::system(11));
    Styling::setTextColour(subtitle, Palette::muted());
    titles->addWidget(subtitle);
    layout->addLayout(titles);
    layout->addSpacing(8);
    layout->addStretch(1);

    examples_ = plainButton("Examples", "sparkle", 11, Palette::ink());
    examples_->setObjectName("examples");
    examples_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(examples_);
    for (const auto& example : TIBasicExamples::programs()) {
        // The action runs long after the loop has ended, so the lambda keeps its own copy of the
        // name rather than a reference to the example.
        const std::string name = example.name;
        menu->addAction(exampleTitle(name), this, [this, name] { addExample(name); });
    }
    examples_->setMenu(menu);
    layout->addWidget(examples_, 0, Qt::AlignVCenter);
    return header;
}

// Three parts stacked in a fixed width: the caption row, the scrolling rows and the open button.
// The rows get all spare height, so a long library scrolls while the other two stay in place.
QWidget* BasicStudioView::makeLibrary()
{
    auto* library = new QWidget;
    library->setObjectName("library");
    library->setAttribute(Qt::WA_StyledBackground, true);
    library->setStyleSheet(QString("#library { background: %1; }").arg(Palette::withOpacity(Palette::paper(), 0.75).name(QColor::HexArgb)));
    library->setFixedWidth(libraryWidth);
    auto* stack = new QVBoxLayout(library);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(14, 14, 14, 14);
    auto* caption = new QLabel("PROGRAMS");
    caption->setFont(Fonts::tracked(Fonts::mono(9, QFont::DemiBold), 1));
    Styling::setTextColour(caption, Palette::muted());
    headerRow->addWidget(caption);
    headerRow->addStretch(1);
    newProgram_ = plainButton(QString(), "plus", 12, Palette::ink());
    newProgram_->setObjectName("newProgram");
    newProgram_->setToolTip("New program");
    connect(newProgram_, &QToolButton::clicked, this, [this] { model_.createProgram(std::nullopt, ""); });
    headerRow->addWidget(newProgram_);
    stack->addLayout(headerRow);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Together with the transparent rows widget this lets the library's translucent background
    // show through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    rows->setObjectName("libraryRows");
    rows->setStyleSheet("#libraryRows { background: transparent; }");
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(7, 0, 7, 0);
    rowsLayout_->setSpacing(5);
    // The stretch stays last and pushes the rows to the top. rebuildRows inserts at indexes
    // counted from 0, so rows land before it.
    rowsLayout_->addStretch(1);
    scroll->setWidget(rows);
    stack->addWidget(scroll, 1);

    auto* openBox = new QHBoxLayout;
    openBox->setContentsMargins(14, 14, 14, 14);
    openSource_ = new QPushButton("Open source");
    openSource_->setObjectName("openSource");
    openSource_->setFlat(true);
    openSource_->setFont(Fonts::system(10));
    openSource_->setIcon(Symbols::icon("folder", 10, Palette::ink()));
    openSource_->setStyleSheet("QPushButton { border: none; background: transparent; text-align: left; }");
    Styling::takeNoFocusFromClicks(openSource_);
    connect(openSource_, &QPushButton::clicked, this, [this] { model_.importProgram(); });
    openBox->addWidget(openSource_, 0, Qt::AlignLeft);
    stack->addLayout(openBox);
    return library;
}

QWidget* BasicStudioView::makeEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* stack = new QVBoxLayout(empty);
    stack->setSpacing(14);
    stack->addStretch(1);
    stack->addWidget(symbolLabel("terminal", 30, Palette::orange()), 0, Qt::AlignHCenter);
    auto* title = new QLabel("Your next program starts here.");
    title->setFont(Fonts::serif(19));
    stack->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = new QLabel("Create a program or open a source file.");
    subtitle->setFont(Fonts::system(12));
    Styling::setTextColour(subtitle, Palette::muted());
    stack->addWidget(subtitle, 0, Qt::AlignHCenter);
    auto* create = StudioButtonStyle::button("New program", true, nullptr, "plus");
    create->setObjectName("emptyNewProgram");
    connect(create, &QPushButton::clicked, this, [this] { model_.createProgram(std::nullopt, ""); });
    stack->addWidget(create, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return empty;
}

// Replaces all rows with new ones in the model's order. It empties rowKeys_ as well, so the caller
// has to store the new keys afterwards.
void BasicStudioView::rebuildRows()
{
    // A rebuild can start from a row's own click or menu, so deleting the row at once could
    // destroy an object that is still sending its signal. Taking away the parent removes it from
    // the layout immediately, which keeps the insert positions below right; the deletion waits for
    // the event loop.
    for (auto* row : rowButtons_) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rowButtons_.clear();
    rowKeys_.clear();
    const auto& programs = model_.programs();
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const TIBasicProgram& program = programs[i];
        auto* row = new BasicProgramRow(QString::fromStdString(program.name), lineCountText(program.source));
        row->setObjectName("programRow");
        // The handlers keep the id by value. An index or a reference into the list could point at
        // another program, or at none, once the library changes.
        const Uuid id = program.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { model_.setSelectedProgram(id); });
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint& at) {
            // exec waits until the menu closes, so a menu on the stack lives long enough, and the
            // chosen action has run by the time it returns.
            QMenu menu;
            menu.addAction("Rename\u2026", this, [this, id] { beginRename(id); });
            menu.addAction("Delete\u2026", this, [this, id] { beginDelete(id); });
            menu.exec(row->mapToGlobal(at));
        });
        // Layout place, index in rowButtons_ and index in the model's list are the same number;
        // refresh relies on this.
        rowsLayout_->insertWidget(static_cast<int>(i), row);
        rowButtons_.push_back(row);
    }
}

void BasicStudioView::rebuildEditor()
{
    // The cast holds because the constructor gives this widget a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(editorColumn_->layout());
    // The old editor may be the one whose callback led here, so it is detached now and deleted
    // later, as with the rows.
    if (editor_) {
        editor_->hide();
        editor_->setParent(nullptr);
        editor_->deleteLater();
        editor_ = nullptr;
    }
    const auto program = model_.activeProgram();
    // Recorded even when there is no program, so that refresh sees equal ids next time and does
    // not rebuild again.
    editorProgram_ = program ? std::optional<Uuid>(program->id) : std::nullopt;
    if (!program)
        return;
    // A fresh editor per program, so that caret and undo history stay with it.
    editor_ = new CodeEditor(CodeLanguage::tiBasic);
    editor_->setObjectName("basicEditor");
    editor_->setMinimumHeight(180);
    editor_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    editor_->setText(program->source);
    // Storing the text can bring refresh in before the call returns, and that may replace or
    // remove the editor. Program and editor_ are therefore read afresh afterwards instead of being
    // kept from before.
    editor_->setOnTextEdited([this](const std::string& text) {
        if (const auto& id = model_.selectedProgram())
            model_.updateProgramSource(*id, text);
        // A refused edit leaves the stored source; show it again.
        if (auto stored = model_.activeProgram(); stored && editor_)
            editor_->setText(stored->source);
    });
    editor_->setOnRun([this] { model_.runProgram(std::nullopt); });
    // In place of the stretch kept between hairline and footer.
    column->insertWidget(2, editor_, 1);
}

// Brings the widgets up to date in stages, each guarded by a comparison: first whether anything
// relevant changed, then the rows, then the editor, and last the texts and enabled states.
void BasicStudioView::refresh(ChangeSet changes)
{
    if (!changes.hasAny({Part::library, Part::runner, Part::notebook}))
        return;
    const bool active = model_.programActive();
    const bool cellRuns = model_.runningCell().has_value();
    const auto& programs = model_.programs();

    // A program slice changes nothing shown here: the common case (an
    // unchanged library and selection) costs a few comparisons.
    const bool libraryChanged = changes.has(Part::library);
    // remember stores the new look and tells whether it differed. It has to stand first: with the
    // operands swapped, a library change would skip it and leave shown_ out of date.
    if (!Styling::remember(shown_, std::optional<Look>(Look{model_.selectedProgram(), active, cellRuns})) &&
        !libraryChanged)
        return;

    // Library rows: rebuilt when names, order or line counts change.
    if (libraryChanged) {
        // A key joins id, name and line count. Typing that turns "A" into "AB" keeps the count at
        // 1, so the keys match and the rows stay; pressing Return makes it 2 and rebuilds them.
        std::vector<std::string> keys;
        keys.reserve(programs.size());
        for (const auto& program : programs)
            keys.push_back(program.id.string() + "\n" + program.name + "\n" +
                           lineCountText(program.source).toStdString());
        if (keys != rowKeys_) {
            // rebuildRows clears rowKeys_, so the new keys are stored after it; the other way
            // round they would be lost and the next library change would rebuild for nothing.
            rebuildRows();
            rowKeys_ = std::move(keys);
        }
    }
    // Row i is taken to show programs[i]. That holds as long as the model reports an added,
    // removed or moved program as a library change, since the rows are not compared otherwise.
    for (std::size_t i = 0; i < rowButtons_.size(); ++i) {
        auto* row = static_cast<BasicProgramRow*>(rowButtons_[i]);
        row->setSelected(model_.selectedProgram() == programs[i].id);
        // While a program is active, selecting, creating, opening and adding examples are all
        // switched off, so the selection cannot be changed from these controls mid-run.
        row->setEnabled(!active);
    }
    newProgram_->setEnabled(!active && programs.size() < libraryLimit);
    openSource_->setEnabled(!active);
    examples_->setEnabled(!active);

    const auto program = model_.activeProgram();
    const std::optional<Uuid> programID = program ? std::optional<Uuid>(program->id) : std::nullopt;
    // Compares ids, so renaming or editing the same program keeps its editor. The second test
    // covers a program whose editor has not been made yet.
    if (programID != editorProgram_ || (program && !editor_))
        rebuildEditor();
    right_->setCurrentWidget(program ? editorColumn_ : emptyState_);
    // Without a program these widgets keep their last contents, unseen because the empty page
    // covers them.
    if (program) {
        title_->setText("prgm" + QString::fromStdString(program->name));
        runHint_->setVisible(!active);
        // Run and Stop trade places: one of them is visible at a time, depending on active.
        run_->setVisible(!active);
        // A running Python cell does not hide Run but disables it, and the tooltip gives the
        // reason.
        run_->setEnabled(!cellRuns);
        Styling::setToolTipIfChanged(run_, cellRuns ? "Finish the Python cell first" : "Run program \u00B7 Shift Return");
        stop_->setVisible(active);
        renameAction_->setEnabled(!active);
        deleteAction_->setEnabled(!active);
        // Brings in source changes made outside the editor. The editor is not null here, because
        // the test above made one if it was missing.
        editor_->setText(program->source);
        editor_->setEditable(!active);
        size_->setText(byteCountText(program->source));
    }
    reference_->setVisible(showReference_);
}

void BasicStudioView::toggleReference()
{
    // The flag belongs to the view and not to the model, so no changed signal follows and the
    // label is shown or hidden directly.
    showReference_ = !showReference_;
    reference_->setVisible(showReference_);
}

void BasicStudioView::addExample(const std::string& name)
{
    // The first match ends the search, and an unknown name does nothing. The stored name comes
    // from availableProgramName, so it may differ from the example's own.
    for (auto& example : TIBasicExamples::programs())
        if (example.name == name) {
            model_.createProgram(model_.availableProgramName(example.name), std::move(example.source));
            return;
        }
}

bool BasicStudioView::emptyStateShown() const { return right_->currentWidget() == emptyState_; }
QString BasicStudioView::editorTitle() const { return title_->text(); }
QString BasicStudioView::sizeText() const { return size_->text(); }
QString BasicStudioView::referenceText() const { return reference_->text(); }

QString BasicStudioView::rowLineCount(std::size_t row) const
{
    // at throws std::out_of_range for a row past the end.
    return static_cast<BasicProgramRow*>(rowButtons_.at(row))->lines();
}

// The rename sheet and the delete confirmation.

namespace {

// Forgets an open dialog and hides it; it is deleted once its own events are
// done, and tells the view nothing more.
template <typename Dialog>
void dismiss(Dialog*& dialog, QObject* view)
{
    if (!dialog)
        return;
    // The caller's pointer is cleared before anything else happens, so a nested call made while
    // the dialog closes stops at the null check instead of closing it twice.
    Dialog* closing = dialog;
    dialog = nullptr;
    closing->disconnect(view);
    closing->hide();
    closing->deleteLater();
}

} // namespace

void BasicStudioView::setRenameText(std::string text)
{
    // renameText_ is what finishRename uses; the field just mirrors it. Setting the field's text
    // from code does not emit textEdited, so nothing comes back here, and the comparison keeps the
    // caret in place when the text is already the same.
    renameText_ = std::move(text);
    if (renameSheet_) {
        const QString shown = QString::fromStdString(renameText_);
        if (renameSheet_->nameField()->text() != shown)
            renameSheet_->nameField()->setText(shown);
    }
}

void BasicStudioView::beginRename(Uuid program)
{
    const auto& programs = model_.programs();
    // An id that is no longer in the library ends here, before an already open sheet is touched.
    const auto found = std::find_if(programs.begin(), programs.end(), [&](const auto& p) { return p.id == program; });
    if (found == programs.end())
        return;
    // At most one sheet is open. The earlier one is disconnected as it closes, so it cannot act on
    // the id stored next.
    closeRenameSheet();
    renameID_ = program;
    renameText_ = found->name;
    renameSheet_ = new BasicRenameSheet(QString::fromStdString(renameText_), this);
    renameSheet_->setWindowFlag(Qt::Sheet);
    connect(renameSheet_->nameField(), &QLineEdit::textEdited, this,
            [this](const QString& text) { renameText_ = text.toStdString(); });
    connect(renameSheet_, &BasicRenameSheet::renameRequested, this, &BasicStudioView::finishRename);
    connect(renameSheet_, &BasicRenameSheet::cancelled, this, &BasicStudioView::cancelRename);
    // open returns at once; the outcome arrives through the signals connected above, which is why
    // the id and text are kept in members.
    renameSheet_->open();
}

void BasicStudioView::finishRename()
{
    // Both values are copied and the id is cleared before the model is called, since that call may
    // signal changes back into the view. A second request finds no id and merely closes the sheet.
    if (renameID_) {
        const Uuid id = *renameID_;
        const std::string text = renameText_;
        renameID_.reset();
        model_.renameProgram(id, text);
    }
    closeRenameSheet();
}

void BasicStudioView::cancelRename()
{
    renameID_.reset();
    closeRenameSheet();
}

void BasicStudioView::closeRenameSheet()
{
    dismiss(renameSheet_, this);
}

void BasicStudioView::beginDelete(Uuid program)
{
    // Closing an earlier dialog disconnects it first, so its finished signal cannot clear the id
    // set on the next line.
    closeDeleteDialog();
    deleteID_ = program;
    auto* alert = new BasicDeleteAlert(this);
    deleteDialog_ = alert;
    QAbstractButton* remove = alert->deleteButton();
    // The buttons are told apart by pointer, so their wording and order do not matter; any button
    // other than Delete cancels.
    connect(deleteDialog_, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            confirmDelete();
        else
            cancelDelete();
    });
    // Any other way of closing it counts as Cancel.
    connect(deleteDialog_, &QDialog::finished, this, [this] {
        // confirmDelete and cancelDelete both clear the id, so a finish that follows a handled
        // click has nothing left to cancel.
        if (deleteID_)
            cancelDelete();
    });
    deleteDialog_->open();
}

void BasicStudioView::confirmDelete()
{
    // As in finishRename, the id is taken and cleared first, so one confirmation deletes one
    // program at most.
    if (deleteID_) {
        const Uuid id = *deleteID_;
        deleteID_.reset();
        model_.deleteProgram(id);
    }
    closeDeleteDialog();
}

void BasicStudioView::cancelDelete()
{
    deleteID_.reset();
    closeDeleteDialog();
}

void BasicStudioView::closeDeleteDialog()
{
    dismiss(deleteDialog_, this);
}

} // namespace kx57
