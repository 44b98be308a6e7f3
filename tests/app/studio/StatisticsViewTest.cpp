/*
 * Exercises StatisticsView from raw list text to displayed report. The parser is tested directly,
 * then the view is driven through its buttons, its methods and its two list editors, with AppModel
 * holding the text that editors and calculations share. Results are read back both from the view
 * and from child widgets found by object name, so renaming those widgets breaks the tests. Tests
 * that measure geometry show the view and process events first, because heights and line positions
 * settle during layout.
 */
#include "app/model/AppModel.h"
#include "app/model/UIError.h"
#include "app/studio/data/StatisticsView.h"
#include "app/widgets/WrappedTextView.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kx57 {
namespace {

// Returns the message of a UIError, or "(parsed)" when nothing was thrown, so an input wrongly
// accepted shows up as a readable mismatch. Other exception types pass through and fail the test.
std::string parseFailure(const std::string& text)
{
    try {
        StatisticsView::parse(text);
    } catch (const UIError& error) {
        return error.errorDescription();
    }
    return "(parsed)";
}

TEST(StatisticsView, ParseSplitsAtCommasLineFeedsAndBlanksOnly)
{
    // Empty pieces are dropped, so a doubled comma adds no value and a text of separators alone
    // gives an empty list, not an error. The numbers may carry a plus sign, start at the decimal
    // point or use an exponent in either case.
    const std::vector<std::pair<std::string, std::vector<double>>> cases{
        {"1, 2,,3", {1, 2, 3}},
        {"1 2 3", {1, 2, 3}},
        {"1\n2\n3\n", {1, 2, 3}},
        {" ,1, 2e3, ", {1, 2000}},
        {"-1.5,+.25,1E-3", {-1.5, 0.25, 0.001}},
        {"", {}},
        {" , \n", {}},
    };
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(StatisticsView::parse(text), numbers) << text;
}

TEST(StatisticsView, ParseNamesTheFirstPieceThatIsNoFiniteNumber)
{
    EXPECT_EQ(parseFailure("1;2"), "\u20181;2\u2019 is not a finite number");
    EXPECT_EQ(parseFailure("1, inf"), "\u2018inf\u2019 is not a finite number");
    EXPECT_EQ(parseFailure("nan"), "\u2018nan\u2019 is not a finite number");
    // 1e999 is well formed but beyond the largest double, about 1.8e308, so it counts as not
    // finite.
    EXPECT_EQ(parseFailure("1e999"), "\u20181e999\u2019 is not a finite number");
    EXPECT_EQ(parseFailure("x, y"), "\u2018x\u2019 is not a finite number");
    // A tab and a carriage return are no separators and stay in the piece.
    EXPECT_EQ(parseFailure("1,\t2"), "\u2018\t2\u2019 is not a finite number");
    // Carriage return plus line feed is treated as one character here, so this line feed does not
    // split, although a lone one does.
    EXPECT_EQ(parseFailure("1\r\n2"), "\u20181\r\n2\u2019 is not a finite number");
    EXPECT_EQ(parseFailure("3\r"), "\u20183\r\u2019 is not a finite number");
    // A comma carrying a combining mark is one character, and not a comma.
    EXPECT_EQ(parseFailure("1,\u03012"), "\u20181,\u03012\u2019 is not a finite number");
}

TEST(StatisticsView, ReportsOfTheDefaultLists)
{
    AppModel model(false);
    StatisticsView view(model);
    view.findChild<QPushButton*>("summarize")->click();
    // The deviations of 1 to 5 from their mean 3 have squares summing to 10: σx is √(10/5) and Sx
    // is √(10/4). Values show up to ten significant digits with trailing zeros cut, hence
    // 1.58113883.
    EXPECT_EQ(view.result(), "n     5\n"
                             "Σx    15\n"
                             "x\u0304     3\n"
                             "σx    1.414213562\n"
                             "Sx    1.58113883\n"
                             "min   1\n"
                             "max   5");
    EXPECT_FALSE(view.validation());
    EXPECT_EQ(view.findChild<WrappedTextView*>("report")->text().toStdString(), view.result());

    view.findChild<QPushButton*>("regression")->click();
    // With means 3 and 4 the products of deviations sum to 6, so a = 6/10 = 0.6 and b = 4 - 0.6 *
    // 3 = 2.2. The Y squares also sum to 6, giving r² = 36/(10 * 6) = 0.6.
    EXPECT_EQ(view.result(), "y = ax + b\n\na     0.6\nb     2.2\nr²    0.6");
}

TEST(StatisticsView, ReportCardPutsNinePointsBetweenItsLines)
{
    AppModel model(false);
    StatisticsView view(model);
    view.resize(700, 900);
    view.show();
    view.summarize();
    QApplication::processEvents();
    auto* report = view.findChild<WrappedTextView*>("report");
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->isHidden());
    // Each line stands its line height plus 9 below the one before.
    const int lineHeight = QFontMetrics(report->font()).lineSpacing();
    for (int line = 1; line < 7; ++line)
        EXPECT_EQ(report->lineTop(line) - report->lineTop(line - 1), lineHeight + StatisticsView::reportLineSpacing);
    // The card is as tall as its seven lines and six gaps, nothing after the last.
    EXPECT_EQ(report->height(), 7 * lineHeight + 6 * StatisticsView::reportLineSpacing);
    // Selectable, as the user copies from it.
    report->selectAll();
    EXPECT_EQ(report->selectedText().toStdString(), view.result());
}

TEST(StatisticsView, ListEditorsGrowFromTwoToFourLinesThenScroll)
{
    AppModel model(false);
    StatisticsView view(model);
    view.resize(700, 900);
    view.show();
    QApplication::processEvents();
    auto* list = view.findChild<QPlainTextEdit*>("listX");
    // A line's height as the view lays it out.
    const double line = list->document()->begin().layout()->lineAt(0).height();
    ASSERT_GT(line, 0);
    // A laid-out line can have a fractional height, so the total is rounded up before the extra
    // pixel: three lines of 17.5 give 53 + 1 = 54.
    const auto linesTall = [&](int count) { return static_cast<int>(std::ceil(count * line)) + 1; };
    const auto lines = [](int count) {
        std::string text;
        // No line feed follows the last number, since it would open another, empty line and shift
        // the expected counts by one.
        for (int i = 1; i <= count; ++i)
            text += std::to_string(i) + (i < count ? "\n" : "");
        return text;
    };
    const std::vector<std::pair<std::string, int>> cases{
        {"", 2}, {lines(1), 2}, {lines(2), 2}, {lines(3), 3}, {lines(4), 4}, {lines(5), 4}, {lines(12), 4},
    };
    for (const auto& [text, shown] : cases) {
        model.setStatX(text);
        QApplication::processEvents();
        // Whole lines only (and the one pixel the view keeps below the last).
        EXPECT_EQ(list->height(), linesTall(shown)) << text;
        // A scroll bar maximum above 0 means some text lies out of view; that may happen only past
        // four lines.
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, text == lines(5) || text == lines(12)) << text;
    }

    // One long list wraps onto more lines and the field follows.
    std::string longList;
    // This makes 230 characters without a line feed, so the four-line height can come only from
    // wrapping.
    for (int i = 0; i < 60; ++i)
        longList += std::to_string(i) + ", ";
    model.setStatX(longList);
    QApplication::processEvents();
    EXPECT_EQ(list->height(), linesTall(4));
    model.setStatX("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27");
    QApplication::processEvents();
    // The division drops the extra pixel: three lines of 17 are 52 pixels tall, and 52 / 17
    // truncates to 3.
    const int wrapped = static_cast<int>(list->height() / line);
    EXPECT_GE(wrapped, 2);
    EXPECT_LE(wrapped, 4);
    // Narrower, the same text takes more lines.
    view.resize(420, 900);
    QApplication::processEvents();
    // As the field stops at four lines, the count at the wider size must be two or three for this
    // strict comparison to hold. Keep that in mind when changing the sample text or the widths.
    EXPECT_GT(static_cast<int>(list->height() / line), wrapped);
}

TEST(StatisticsView, SingleValueHasNoSampleDeviation)
{
    AppModel model(false);
    model.setStatX("7");
    StatisticsView view(model);
    view.summarize();
    // One value has no spread, so σx is √(0/1) = 0, while Sx would divide by n - 1 = 0 and gets a
    // text instead.
    EXPECT_EQ(view.result(), "n     1\nΣx    7\nx\u0304     7\nσx    0\nSx    undefined for n=1\nmin   7\nmax   7");
}

TEST(StatisticsView, FailuresShowInRedAndKeepTheOldReport)
{
    AppModel model(false);
    StatisticsView view(model);
    view.summarize();
    // Taken from the default lists before any failure; each failing case below must leave exactly
    // this text in place.
    const std::string report = view.result();
    auto* message = view.findChild<QLabel*>("validation");

    // The flag picks summarize (true) or regression (false). A lone comma parses to an empty list
    // and so ends in the same domain error as no text. Equal X values leave the slope without a
    // divisor. 1e308 is finite by itself, but the sum 2e308 is not.
    const std::vector<std::tuple<std::string, std::string, bool, std::string>> cases{
        {"", "1", true, "ERR:DOMAIN — Statistics needs at least one value."},
        {" , ", "1", true, "ERR:DOMAIN — Statistics needs at least one value."},
        {"1, 2, 3", "1, 2", false, "ERR:DOMAIN — Regression needs equally sized lists with at least two points."},
        {"1", "1", false, "ERR:DOMAIN — Regression needs equally sized lists with at least two points."},
        {"2, 2, 2", "1, 2, 3", false, "ERR:DOMAIN — Regression requires distinct X values."},
        {"a", "b", false, "\u2018a\u2019 is not a finite number"},
        {"1e308, 1e308", "1", true, "ERR:OVERFLOW — Result is outside the finite real number range."},
    };
    for (const auto& [x, y, summary, text] : cases) {
        model.setStatX(x);
        model.setStatY(y);
        summary ? view.summarize() : view.regression();
        // value_or turns a missing message into a readable mismatch instead of an exception.
        EXPECT_EQ(view.validation().value_or("(none)"), text) << x << " / " << y;
        EXPECT_EQ(message->text().toStdString(), text);
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(view.result(), report);
    }

    // Typing keeps report and message; the next success replaces both.
    view.findChild<QPlainTextEdit*>("listX")->setPlainText("4, 6");
    EXPECT_EQ(model.statX(), "4, 6");
    EXPECT_TRUE(view.validation());
    model.setStatY("1, 2");
    view.regression();
    EXPECT_FALSE(view.validation());
    EXPECT_TRUE(message->isHidden());
    // Through (4, 1) and (6, 2) the slope is 1/2 and the intercept 1 - 0.5 * 4 = -1; two points
    // always fit exactly, so r² is 1.
    EXPECT_EQ(view.result(), "y = ax + b\n\na     0.5\nb     -1\nr²    1");
}

TEST(StatisticsView, ListEditorsFollowTheModel)
{
    AppModel model(false);
    StatisticsView view(model);
    auto* listX = view.findChild<QPlainTextEdit*>("listX");
    auto* listY = view.findChild<QPlainTextEdit*>("listY");
    EXPECT_EQ(listX->toPlainText(), "1, 2, 3, 4, 5");
    EXPECT_EQ(listY->toPlainText(), "2, 4, 5, 4, 5");
    model.setStatY("9");
    EXPECT_EQ(listY->toPlainText(), "9");
    // Typed keys go in at the cursor, so it has to move to the end first for ", 6" to extend the
    // list.
    listX->moveCursor(QTextCursor::End);
    QTest::keyClicks(listX, ", 6");
    EXPECT_EQ(model.statX(), "1, 2, 3, 4, 5, 6");
}

TEST(StatisticsView, ExploreInPythonAddsTheListsAsTyped)
{
    AppModel model(false);
    StatisticsView view(model);
    const auto cellsBefore = model.cells().size();
    view.findChild<QPushButton*>("explore")->click();
    ASSERT_EQ(model.cells().size(), cellsBefore + 1);
    EXPECT_EQ(model.cells().back().source, "import numpy as np\n"
                                           "x = np.array([1, 2, 3, 4, 5])\n"
                                           "y = np.array([2, 4, 5, 4, 5])\n"
                                           "print('Mean:', np.mean(x))\n");
    EXPECT_EQ(model.selectedCell(), model.cells().back().id);
    EXPECT_EQ(model.studioTab(), StudioTab::notebook);
    // The empty output shows that the cell was added but has not produced anything yet.
    EXPECT_TRUE(model.cells().back().output.empty());

    // Nothing is checked: an invalid list goes over unchanged, report and message stay.
    model.setStudioTab(StudioTab::data);
    model.setStatX("1;2");
    // "1;2" fails to parse, which leaves a message that exploreInPython must neither clear nor
    // replace.
    view.summarize();
    const auto message = view.validation();
    view.exploreInPython();
    EXPECT_NE(model.cells().back().source.find("x = np.array([1;2])\n"), std::string::npos);
    EXPECT_EQ(model.studioTab(), StudioTab::notebook);
    EXPECT_EQ(view.validation(), message);
}

} // namespace
} // namespace kx57
