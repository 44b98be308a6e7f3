/*
 * Shows the state of a TI-BASIC run and collects the answers the program asks for. The model's
 * changed signal leads to refresh, which compares the model with what was last shown, updates the
 * widgets and picks one answer row. Typed text and button clicks go the other way, into the model,
 * and the widgets follow when refresh next runs. The choice buttons are rebuilt when the list of
 * choices changes, and sit in a grid that follows the width of its box. The focus rule is applied
 * only when the waiting request changes, so other updates leave the focus with the user.
 */
#include "app/studio/basic/BasicConsoleView.h"

#include "app/widgets/StatusDot.h"

#include "app/model/AppModel.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"
#include "app/widgets/WrappedTextView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace kx57 {

namespace {

constexpr int choiceMinimumWidth = 110;
constexpr int choiceSpacing = 7;

// The output: its text in a scroll view as tall as the text between 60 and
// 150 pixels, scrolling beyond.
class OutputArea : public QScrollArea {
public:
    static constexpr int minimumHeight = 60;
    static constexpr int maximumHeight = 150;

    explicit OutputArea(WrappedTextView* text) : text_(text)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setWidget(text);
        viewport()->setAutoFillBackground(false);
        text->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Must come after setWidget(), because the height is worked out from the text at the
        // viewport's width.
        fit();
    }

    void setText(const QString& text)
    {
        text_->setText(text);
        fit();
    }

    void scrollToEnd()
    {
        // The text's own height now, not at the next layout pass.
        const int width = viewport()->width();
        // At least as tall as the viewport, so that a short text leaves a scroll range of 0 to 0.
        text_->resize(width, std::max(viewport()->height(), text_->heightForWidth(width)));
        // The range is set by hand because the scroll bar would otherwise keep its old maximum
        // until the next layout. A text 400 pixels tall in a viewport of 150 gets the range 0 to
        // 250, and the value 250 puts its last line at the bottom.
        verticalScrollBar()->setRange(0, std::max(0, text_->height() - viewport()->height()));
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // A new width wraps the text anew and can change its height. A change of height alone is
        // skipped, as fit() itself causes those.
        if (event->size().width() != event->oldSize().width())
            fit();
    }

private:
    void fit()
    {
        // The viewport may have no width before the first layout, hence the floor of 1. A text 30
        // pixels tall gives an area of 60, one of 100 gives 100, and one of 400 gives 150 and
        // scrolls.
        const int width = std::max(1, viewport()->width());
        setFixedHeight(std::clamp(text_->heightForWidth(width), minimumHeight, maximumHeight));
    }

    // Owned by the scroll area since setWidget(); this pointer just keeps its real type at hand.
    WrappedTextView* text_;
};

// Returns the request by value, so the copy kept in request_ can still be compared after the model
// has moved on. Empty in every state but waiting for input.
std::optional<TIBasicInput> waitingRequest(const AppModel& model)
{
    if (model.basicStatus().kind() != TIBasicStatus::Kind::waitingForInput)
        return std::nullopt;
    return model.basicStatus().input();
}

} // namespace

BasicConsoleView::BasicConsoleView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName("basicConsole");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString("#basicConsole { background: rgb(236, 238, 230); border-top: 1px solid %1; }")
                      .arg(Palette::line().name()));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    // Status row.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(7);
    dot_ = new StatusDot(6, QColor(117, 139, 112));
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = new SectionEyebrow(QString());
    status_->setObjectName("status");
    statusRow->addWidget(status_, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    nameLine_ = new QLabel;
    nameLine_->setObjectName("nameLine");
    nameLine_->setFont(Fonts::mono(10));
    Styling::setTextColour(nameLine_, Palette::muted());
    statusRow->addWidget(nameLine_, 0, Qt::AlignVCenter);
    stack->addLayout(statusRow);

    placeholder_ = new QLabel(placeholderText);
    placeholder_->setObjectName("placeholder");
    placeholder_->setFont(Fonts::system(11));
    placeholder_->setWordWrap(true);
    Styling::setTextColour(placeholder_, Palette::muted());
    stack->addWidget(placeholder_);

    outputText_ = new WrappedTextView;
    outputText_->setObjectName("output");
    outputText_->setFont(Fonts::mono(12));
    outputText_->setLineSpacing(outputLineSpacing);
    output_ = new OutputArea(outputText_);
    output_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    stack->addWidget(output_);

    error_ = new QLabel;
    error_->setObjectName("error");
    error_->setFont(Fonts::mono(11));
    error_->setWordWrap(true);
    // Without this, QLabel would guess the format, and a message with tags in it could be rendered
    // as rich text.
    error_->setTextFormat(Qt::PlainText);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Styling::setTextColour(error_, Palette::orange());
    stack->addWidget(error_);

    // Input row for Input and Prompt.
    inputRow_ = new QWidget;
    auto* inputLayout = new QHBoxLayout(inputRow_);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(9);
    inputPrompt_ = new QLabel;
    inputPrompt_->setObjectName("inputPrompt");
    inputPrompt_->setTextFormat(Qt::PlainText);
    inputPrompt_->setFont(Fonts::mono(11, QFont::Medium));
    inputPrompt_->setWordWrap(true);
    // A long prompt is cut off after two lines, so it can't push the input row to any height.
    inputPrompt_->setMaximumHeight(QFontMetrics(inputPrompt_->font()).lineSpacing() * 2);
    inputLayout->addWidget(inputPrompt_, 0, Qt::AlignVCenter);
    inputField_ = new QLineEdit;
    inputField_->setObjectName("inputField");
    inputField_->setPlaceholderText("Value or expression");
    inputField_->setFont(Fonts::mono(12));
    // Lets eventFilter() keep inputFocused_ true to the field when the user moves the focus.
    inputField_->installEventFilter(this);
    // textEdited comes from the user's edits only. The setText() calls here and in refresh don't
    // raise it, so they don't loop back into the model.
    connect(inputField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        std::string value = text.toStdString();
        // The limit counts UTF-8 bytes, not characters: an "é" takes two of them.
        if (value.size() > AppModel::maximumBasicInputBytes) {
            // Too long to keep: the field goes back to the last accepted text.
            inputField_->setText(QString::fromStdString(model_.basicInput()));
            return;
        }
        model_.setBasicInput(std::move(value));
    });
    // No text is passed along: each accepted edit has already reached the model through
    // setBasicInput(). The choice buttons use the same call but hand over their number.
    connect(inputField_, &QLineEdit::returnPressed, this, [this] { model_.submitBasicInput(std::nullopt); });
    inputLayout->addWidget(inputField_, 1, Qt::AlignVCenter);
    submitButton_ = StudioButtonStyle::button(QString(), true, nullptr, "return");
    submitButton_->setObjectName("submitInput");
    submitButton_->setToolTip("Submit input");
    connect(submitButton_, &QPushButton::clicked, this, [this] { model_.submitBasicInput(std::nullopt); });
    inputLayout->addWidget(submitButton_, 0, Qt::AlignVCenter);
    stack->addWidget(inputRow_);

    // Choice list for Menu.
    choicePrompt_ = new QLabel;
    choicePrompt_->setObjectName("choicePrompt");
    choicePrompt_->setTextFormat(Qt::PlainText);
    choicePrompt_->setFont(Fonts::system(12, QFont::Medium));
    choicePrompt_->setWordWrap(true);
    stack->addWidget(choicePrompt_);
    choiceBox_ = new QWidget;
    choiceGrid_ = new QGridLayout(choiceBox_);
    choiceGrid_->setContentsMargins(0, 0, 0, 0);
    choiceGrid_->setHorizontalSpacing(choiceSpacing);
    choiceGrid_->setVerticalSpacing(choiceSpacing);
    // The number of columns depends on this box's width, so eventFilter() has to hear of its
    // resizes.
    choiceBox_->installEventFilter(this);
    stack->addWidget(choiceBox_);

    continueButton_ = StudioButtonStyle::button("Continue \u00B7 Enter", true, nullptr, "play.fill");
    continueButton_->setObjectName("continue");
    connect(continueButton_, &QPushButton::clicked, this, [this] { model_.resumeProgram(); });
    stack->addWidget(continueButton_, 0, Qt::AlignLeft);

    hint_ = new QLabel(stopHint);
    hint_->setObjectName("stopHint");
    hint_->setFont(Fonts::system(10));
    hint_->setWordWrap(true);
    Styling::setTextColour(hint_, Palette::muted());
    stack->addWidget(hint_);

    // The first request seen is the starting point, not a change.
    request_ = waitingRequest(model_);
    // The same goes for the output: refresh() finds it unchanged and neither sets it again nor
    // scrolls to its end.
    shownOutput_ = model_.basicOutput();
    // The header knows output_ only as a QWidget, since OutputArea is local to this file. The cast
    // holds because output_ is only ever given an OutputArea.
    static_cast<OutputArea*>(output_)->setText(QString::fromStdString(shownOutput_));
    connect(&model_, &AppModel::changed, this, &BasicConsoleView::refresh);
    refresh();
}

// Brings all widgets in line with the model. The order matters towards the end: the answer row is
// chosen first, then shown, and only then may the focus move into it.
void BasicConsoleView::refresh(ChangeSet changes)
{
    if (!changes.has(Part::runner))
        return;
    const bool active = model_.programActive();
    const auto& error = model_.basicError();
    const std::string& output = model_.basicOutput();
    // A program slice often changes nothing shown here: then there is
    // nothing to do.
    Look now{model_.basicStatus(), error, model_.basicStatusLabel(), model_.basicProgramName(), model_.basicLine(),
             {}, output.empty()};
    // The typed text counts only while it can be seen. In other states a change to it doesn't make
    // the Look differ.
    if (now.status.kind() == TIBasicStatus::Kind::waitingForInput)
        now.input = model_.basicInput();
    // Look holds whether the output is empty but not its text, so the text is compared on its own.
    // A program that prints a second line leaves the Look equal and must still get past this test.
    if (!Styling::remember(shown_, std::optional<Look>(std::move(now))) && output == shownOutput_)
        return;

    dot_->setColour(error ? Palette::orange() : QColor(117, 139, 112));
    const QString label = QString::fromStdString(shown_->statusLabel);
    if (status_->eyebrowText() != label)
        status_->setEyebrowText(label);
    nameLine_->setText(lineCaption());
    nameLine_->setVisible(!model_.basicProgramName().empty());

    // Gives way as soon as there is output, an error or an active program, even one that has
    // printed nothing yet.
    placeholder_->setVisible(output.empty() && !error && !active);
    if (output_->isHidden() != output.empty()) {
        output_->setVisible(!output.empty());
        // Its width now, before the text is laid out: a later width lays a
        // long output out a second time.
        if (!output.empty() && isVisible())
            layout()->activate();
    }
    // Setting the text only when it differs also keeps the user's scroll position while the
    // program runs on without printing.
    if (output != shownOutput_) {
        shownOutput_ = output;
        auto* area = static_cast<OutputArea*>(output_);
        area->setText(QString::fromStdString(output));
        // Newest line at the bottom of the visible area.
        area->scrollToEnd();
    }

    error_->setText(error ? QString::fromStdString(*error) : QString());
    error_->setVisible(error.has_value());

    const auto request = waitingRequest(model_);
    // A request without choices gets the input field, one with choices gets the buttons, and a
    // pause gets Continue. In any other state no row is shown. The rows input and choices thus
    // imply that request holds a value, which the dereferences below rely on.
    AnswerRow row = AnswerRow::none;
    if (request)
        row = request->choices.empty() ? AnswerRow::input : AnswerRow::choices;
    else if (model_.basicStatus().kind() == TIBasicStatus::Kind::paused)
        row = AnswerRow::resume;
    // Stored before applyFocusRule() runs, because setInputFocused() reads it to decide whether
    // there is a field to focus.
    answerRow_ = row;

    inputRow_->setVisible(row == AnswerRow::input);
    if (row == AnswerRow::input) {
        inputPrompt_->setText(QString::fromStdString(request->prompt));
        const QString input = QString::fromStdString(model_.basicInput());
        // setText() moves the cursor to the end, so writing back an equal text would disturb
        // someone typing in the middle.
        if (inputField_->text() != input)
            inputField_->setText(input);
    }
    choicePrompt_->setVisible(row == AnswerRow::choices);
    choiceBox_->setVisible(row == AnswerRow::choices);
    if (row == AnswerRow::choices) {
        choicePrompt_->setText(QString::fromStdString(request->prompt));
        rebuildChoices(*request);
    }
    continueButton_->setVisible(row == AnswerRow::resume);
    hint_->setVisible(active);

    // Compared with the last request so that the focus moves once per question. Doing it on each
    // refresh would pull the focus back whenever the user had clicked elsewhere.
    if (request != request_) {
        request_ = request;
        applyFocusRule();
    }
}

int BasicConsoleView::outputHeight() const { return output_->height(); }

void BasicConsoleView::rebuildChoices(const TIBasicInput& request)
{
    // Equal choices keep their buttons. These know only their position, so they answer a later
    // menu with the same list just as well.
    if (request.choices == shownChoices_)
        return;
    shownChoices_ = request.choices;
    // The click that led here may still be running inside one of these buttons, so they are hidden
    // and detached now but deleted later, from the event loop.
    for (auto* button : choiceButtons_) {
        button->hide();
        button->setParent(nullptr);
        button->deleteLater();
    }
    choiceButtons_.clear();
    for (std::size_t i = 0; i < request.choices.size(); ++i) {
        // The answer sent is the 1-based position, not the title: the second choice submits "2".
        // The lambda keeps its own copy of the number.
        const QString number = QString::number(i + 1);
        auto* button = StudioButtonStyle::button(number + ": " + QString::fromStdString(request.choices[i]), false);
        button->setObjectName("choice" + number);
        button->setMinimumWidth(choiceMinimumWidth);
        connect(button, &QPushButton::clicked, this, [this, number] { model_.submitBasicInput(number.toStdString()); });
        choiceButtons_.push_back(button);
    }
    // layoutChoices() never computes 0 columns, so this makes it place the new buttons even if the
    // width is unchanged.
    choiceColumns_ = 0;
    layoutChoices();
}

void BasicConsoleView::layoutChoices()
{
    const int width = std::max(choiceBox_->width(), choiceMinimumWidth);
    // Each column needs 110 pixels and a gap of 7, but the last has no gap, hence the added 7. A
    // width of 344 gives 351 / 117 = 3 columns; 343 gives 2.
    const int columns = std::max(1, (width + choiceSpacing) / (choiceMinimumWidth + choiceSpacing));
    if (columns == choiceColumns_)
        return;
    choiceColumns_ = columns;
    // Takes the buttons out of their old cells only; they stay alive and keep their parent.
    for (auto* button : choiceButtons_)
        choiceGrid_->removeWidget(button);
    // Fills row by row: with 3 columns, the button at index 4 goes to row 1, column 1.
    for (std::size_t i = 0; i < choiceButtons_.size(); ++i)
        choiceGrid_->addWidget(choiceButtons_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns,
                               Qt::AlignLeft);
    for (int c = 0; c < columns; ++c)
        choiceGrid_->setColumnStretch(c, 1);
}

void BasicConsoleView::applyFocusRule()
{
    setInputFocused(request_.has_value());
}

// Records the wish even if no field can take the focus. While a Menu waits, inputFocused() is
// therefore true although the keyboard focus has not been moved.
void BasicConsoleView::setInputFocused(bool focused)
{
    inputFocused_ = focused;
    if (focused) {
        if (answerRow_ == AnswerRow::input)
            inputField_->setFocus(Qt::OtherFocusReason);
    } else if (inputField_->hasFocus()) {
        inputField_->clearFocus();
    }
}

// Only watches: the events go on to their widgets as usual.
bool BasicConsoleView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == inputField_) {
        if (event->type() == QEvent::FocusIn)
            inputFocused_ = true;
        else if (event->type() == QEvent::FocusOut)
            inputFocused_ = false;
    } else if (watched == choiceBox_ && event->type() == QEvent::Resize) {
        // Runs on each resize step, but returns early while the number of columns stays the same.
        layoutChoices();
    }
    return QWidget::eventFilter(watched, event);
}

QString BasicConsoleView::statusCaption() const { return status_->text(); }

QString BasicConsoleView::lineCaption() const
{
    if (model_.basicProgramName().empty())
        return QString();
    return QString::fromStdString(model_.basicProgramName()) + " : " + QString::number(model_.basicLine());
}

// These checks use isHidden(), which reflects the widget's own state. isVisible() would also be
// false whenever the console or its window is not on screen.
bool BasicConsoleView::placeholderShown() const { return !placeholder_->isHidden(); }
bool BasicConsoleView::outputShown() const { return !output_->isHidden(); }
QString BasicConsoleView::outputText() const { return outputText_->text(); }
bool BasicConsoleView::errorShown() const { return !error_->isHidden(); }
QString BasicConsoleView::errorText() const { return error_->text(); }
bool BasicConsoleView::stopHintShown() const { return !hint_->isHidden(); }

std::vector<QString> BasicConsoleView::choiceTitles() const
{
    std::vector<QString> titles;
    // In a button's text "&&" stands for a plain "&", so "1: R&&D" is reported as "1: R&D". text()
    // returns a copy, so the button keeps its own.
    for (auto* button : choiceButtons_)
        titles.push_back(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return titles;
}

} // namespace kx57
