/*
 * Turns two typed lists into statistics or a regression report. The model owns the texts: typing
 * stores them there, refresh copies outside changes back into the fields, and comparisons on both
 * paths stop the two from triggering each other. The actions read the model's texts rather than
 * the fields, parse them, and leave a report or an error message for showOutcome to display. A
 * failed action keeps the last report, so message and report can be visible together.
 */
#include "app/studio/data/StatisticsView.h"

#include "app/model/AppModel.h"
#include "app/model/UIError.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"
#include "app/widgets/WrappedTextView.h"
#include "base/IndexedText.h"
#include "base/NumberText.h"
#include "core/engine/NumberFormatter57.h"
#include "core/engine/Statistics57.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kx57 {

namespace {

// The three separators count alike and may follow one another; parse drops the empty pieces
// between them.
bool isSeparator(std::string_view cluster) { return cluster == "," || cluster == "\n" || cluster == " "; }

// Labels are padded so that values start in the seventh column of a monospaced font. The bar over
// x is a combining mark without a width of its own, so that label is followed by five spaces, like
// n.
std::string summaryReport(const StatisticsSummary& s)
{
    const auto f = [](double v) { return NumberFormatter57::string(v); };
    std::string report;
    report += "n     " + std::to_string(s.count) + "\n";
    report += "Σx    " + f(s.sum) + "\n";
    report += "x\u0304     " + f(s.mean) + "\n";
    report += "σx    " + f(s.populationDeviation) + "\n";
    // The sample deviation divides by n - 1, which is 0 for a single value, so the summary may
    // come without one.
    report += "Sx    " + (s.sampleDeviation ? f(*s.sampleDeviation) : std::string("undefined for n=1")) + "\n";
    report += "min   " + f(s.minimum) + "\n";
    report += "max   " + f(s.maximum);
    return report;
}

std::string regressionReport(const LinearRegression& r)
{
    const auto f = [](double v) { return NumberFormatter57::string(v); };
    return "y = ax + b\n\na     " + f(r.slope) + "\nb     " + f(r.intercept) + "\nr²    " + f(r.rSquared);
}

// A list field two to four lines tall; longer text scrolls inside it.
class ListField : public QPlainTextEdit {
public:
    // The font, wrapping and margin are set before the first fit, because the height is worked out
    // from them. That call is needed since no textChanged has been sent yet.
    ListField()
    {
        setFrameShape(QFrame::NoFrame);
        setFont(Fonts::mono(14));
        setPlaceholderText("1, 2, 3");
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab moves on to the next control instead of entering a tab character into the list.
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet("QPlainTextEdit { background: transparent; }");
        // The frame's padding is the field's only margin, so whole lines fill it.
        document()->setDocumentMargin(0);
        connect(this, &QPlainTextEdit::textChanged, this, &ListField::fit);
        fit();
    }

    // Lines the text takes at the present width, counted up to one past the
    // most the field shows.
    int shownLines() const
    {
        // At least 1, so that a field not yet given a real width still has something to lay out
        // against.
        const int width = std::max(1, viewport()->width());
        // Carries the document's wrap mode, so the separate layout below breaks lines the way the
        // field does.
        const QTextOption option = document()->defaultTextOption();
        // No line holds more characters than fit at half the average width, so
        // this much of a paragraph shows whether it takes more lines than fit.
        const qsizetype enough =
            (maximumLines + 1) * (width / std::max(1, fontMetrics().averageCharWidth() / 2) + 1);
        int lines = 0;
        // Counting stops once the total passes 4, so a huge paste costs little. At a width of 300
        // and an average character width of 8, the text taken from a paragraph is 5 * (300 / 4 +
        // 1) = 380 characters.
        for (QTextBlock block = document()->begin(); block.isValid() && lines <= maximumLines; block = block.next()) {
            // The document lays its lines out lazily; count on a layout of our own.
            QTextLayout layout(block.text().left(enough), font());
            layout.setTextOption(option);
            layout.beginLayout();
            int blockLines = 0;
            // Setting a line's width decides where it breaks, so it has to happen before the next
            // line is created.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(width);
                ++blockLines;
            }
            layout.endLayout();
            // An empty paragraph still takes up a line.
            lines += std::max(1, blockLines);
        }
        // One line of text gives 2 and seven give 4, the point from which the field scrolls.
        return std::clamp(lines, minimumLines, maximumLines);
    }

    // The height of one line as the plain-text view lays it out, leading
    // included (a little more than the font's line spacing).
    double lineHeight() const
    {
        // Measures a single digit with the field's font. The height is read after endLayout, when
        // the line has been laid out.
        QTextLayout layout(QStringLiteral("0"), font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLeadingIncluded(true);
        layout.endLayout();
        return line.height();
    }

    static constexpr int minimumLines = 2;
    static constexpr int maximumLines = 4;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // fit changes the height, which brings another resize event. Reacting to width alone ends
        // that chain, and width is what changes the wrapping.
        if (event->size().width() != event->oldSize().width())
            fit();
    }

private:
    // Rounds up so that no line is cut off: two lines of 18.4 make 36.8, then 37, and with the
    // spare pixel 38.
    void fit()
    {
        // The plain-text view counts a line as shown only with a pixel to
        // spare below it; without it two lines would already scroll.
        setFixedHeight(static_cast<int>(std::ceil(shownLines() * lineHeight())) + 1);
    }
};

} // namespace

// Splits first and converts second. Pieces are views into the caller's text, which has to outlive
// this call but no longer, as the result holds plain numbers. Empty or separator-only text gives
// an empty list, not an error.
std::vector<double> StatisticsView::parse(std::string_view text)
{
    std::vector<double> numbers;
    std::vector<std::string_view> pieces;
    std::size_t pieceStart = 0;
    std::size_t position = 0;
    // Skips empty pieces. In "1, 2" the comma ends "1" and moves the start to 2; the space at 2
    // then has nothing before it and moves the start to 3, where "2" begins.
    auto endPiece = [&](std::size_t end) {
        if (end > pieceStart)
            pieces.push_back(text.substr(pieceStart, end - pieceStart));
    };
    for (std::string_view cluster : IndexedText(text)) {
        if (isSeparator(cluster)) {
            endPiece(position);
            pieceStart = position + cluster.size();
        }
        position += cluster.size();
    }
    // The last piece has no separator after it, so it is closed here.
    endPiece(position);

    for (std::string_view piece : pieces) {
        // Infinity and NaN are refused along with text that is no number. The first bad piece ends
        // the whole parse, so callers do not get a partial list.
        const auto value = NumberText::parseWholeText(piece);
        if (!value || !std::isfinite(*value))
            throw UIError::message("\u2018" + std::string(piece) + "\u2019 is not a finite number");
        numbers.push_back(*value);
    }
    return numbers;
}

// The lists go in as typed, without passing through parse: "1, 2" becomes x = np.array([1, 2]).
std::string StatisticsView::pythonSource(std::string_view x, std::string_view y)
{
    std::string source = "import numpy as np\n";
    source += "x = np.array([";
    source += x;
    source += "])\n";
    source += "y = np.array([";
    source += y;
    source += "])\n";
    source += "print('Mean:', np.mean(x))\n";
    return source;
}

StatisticsView::StatisticsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that came and went would change the content's width, and with it the wrapping and
    // height of the list fields.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setObjectName("dataContent");
    content->setStyleSheet("#dataContent { background: transparent; }");
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(25, 25, 25, 25);
    stack->setSpacing(20);

    stack->addWidget(new SectionEyebrow("Lists & statistics"), 0, Qt::AlignLeft);
    auto* title = new QLabel("Find the story in the numbers.");
    title->setFont(Fonts::serif(25, QFont::Medium));
    stack->addWidget(title);
    auto* intro = new QLabel("Enter comma-separated values. L1 is used for one-variable statistics; L1 and L2 are paired "
                             "for linear regression.");
    intro->setFont(Fonts::system(12));
    intro->setWordWrap(true);
    Styling::setTextColour(intro, Palette::muted());
    stack->addWidget(intro);

    // These two calls also set listX_ and listY_, which the refresh at the end of the constructor
    // needs.
    stack->addWidget(listEditor("L1 \u00B7 x values", true));
    stack->addWidget(listEditor("L2 \u00B7 y values", false));

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* title, const char* name, bool prominent, void (StatisticsView::*action)()) {
        auto* button = new QPushButton(title);
        button->setObjectName(name);
        StudioButtonStyle(prominent).apply(button);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    };
    addButton("1-Var Stats", "summarize", true, &StatisticsView::summarize);
    addButton("LinReg(ax+b)", "regression", false, &StatisticsView::regression);
    addButton("Explore in Python", "explore", false, &StatisticsView::exploreInPython);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    validationLabel_ = new QLabel;
    validationLabel_->setObjectName("validation");
    validationLabel_->setFont(Fonts::system(12));
    validationLabel_->setStyleSheet("color: #FF3B30;");
    validationLabel_->setWordWrap(true);
    validationLabel_->hide();
    stack->addWidget(validationLabel_);

    reportCard_ = new QFrame;
    reportCard_->setObjectName("reportCard");
    reportCard_->setStyleSheet("#reportCard { background: white; border-radius: 10px; }");
    auto* cardLayout = new QVBoxLayout(reportCard_);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    report_ = new WrappedTextView;
    report_->setObjectName("report");
    report_->setFont(Fonts::mono(15));
    report_->setLineSpacing(reportLineSpacing);
    cardLayout->addWidget(report_);
    reportCard_->hide();
    stack->addWidget(reportCard_);
    stack->addStretch(1);

    connect(&model_, &AppModel::changed, this, &StatisticsView::refresh);
    refresh();
}

QWidget* StatisticsView::listEditor(const QString& caption, bool first)
{
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new SectionEyebrow(caption), 0, Qt::AlignLeft);

    auto* frame = new QFrame;
    frame->setObjectName(first ? "listFrameX" : "listFrameY");
    frame->setStyleSheet(QString("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
                             .arg(frame->objectName(), Palette::line().name()));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(14, 14, 14, 14);
    auto* field = new ListField;
    field->setObjectName(first ? "listX" : "listY");
    frameLayout->addWidget(field);
    stack->addWidget(frame);

    // Runs for typing and also when refresh fills the field. In the second case the text already
    // equals the model's, so the comparison returns and the loop ends.
    connect(field, &QPlainTextEdit::textChanged, this, [this, field, first] {
        std::string text = field->toPlainText().toStdString();
        const std::string& stored = first ? model_.statX() : model_.statY();
        if (text == stored)
            return;
        if (first)
            model_.setStatX(std::move(text));
        else
            model_.setStatY(std::move(text));
    });
    (first ? listX_ : listY_) = field;
    return box;
}

// Reacts to the window part alone, so a change of either list has to be reported under it to reach
// the fields.
void StatisticsView::refresh(ChangeSet changes)
{
    if (!changes.has(Part::window))
        return;
    // Write the model's text into a field only when it differs, so typing keeps
    // the caret and the undo history; an unchanged list is not even read back.
    const auto update = [](QPlainTextEdit* field, std::optional<std::string>& shown, const std::string& text) {
        // After typing, the remembered text differs from the model's and is updated, but the field
        // already shows the new text, so it is left untouched.
        if (!Styling::remember(shown, std::optional<std::string>(text)))
            return;
        const QString value = QString::fromStdString(text);
        if (field->toPlainText() != value)
            field->setPlainText(value);
    };
    update(listX_, shownX_, model_.statX());
    update(listY_, shownY_, model_.statY());
}

void StatisticsView::summarize()
{
    try {
        // parse accepts an empty list, so that case is left to Statistics57::summary. result_ is
        // assigned after both calls succeed, which keeps the earlier report when either throws.
        const auto values = parse(model_.statX());
        result_ = summaryReport(Statistics57::summary(values));
        // A success clears the message left by an earlier failure.
        validation_.reset();
    } catch (const Error& error) {
        validation_ = error.errorDescription();
    }
    showOutcome();
}

void StatisticsView::regression()
{
    try {
        // L1 is parsed first, so when both lists are bad the message names the piece in L1. Their
        // lengths are not compared here.
        const auto x = parse(model_.statX());
        const auto y = parse(model_.statY());
        result_ = regressionReport(Statistics57::linearRegression(x, y));
        validation_.reset();
    } catch (const Error& error) {
        validation_ = error.errorDescription();
    }
    showOutcome();
}

void StatisticsView::exploreInPython()
{
    // The texts are not checked first, so this sets no validation message and leaves the report as
    // it is.
    model_.addExample(pythonSource(model_.statX(), model_.statY()));
    model_.setStudioTab(StudioTab::notebook);
}

// Message and report are shown independently. Until a calculation has succeeded result_ is empty
// and the card stays hidden.
void StatisticsView::showOutcome()
{
    validationLabel_->setText(validation_ ? QString::fromStdString(*validation_) : QString());
    validationLabel_->setVisible(validation_.has_value());
    report_->setText(QString::fromStdString(result_));
    reportCard_->setVisible(!result_.empty());
}

} // namespace kx57
