/*
 * Drives a HistoryView over a real AppModel in both directions: evaluations must turn up as rows,
 * and a click in a row must change the model. Row 0 is the newest entry. The rows are fetched from
 * the view again after each evaluation, so the checks see the list as it then stands.
 */
#include "app/model/AppModel.h"
#include "app/studio/HistoryView.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace kx57 {
namespace {

// The assertion returns from this helper alone, so after a failure the calling test still runs on.
void evaluate(AppModel& model, const std::string& expression)
{
    model.setExpression(expression);
    model.evaluate();
    ASSERT_FALSE(model.error().has_value()) << *model.error();
}

TEST(HistoryView, TapeShowsNewestFirst)
{
    AppModel model(false);
    HistoryView view(model);
    EXPECT_TRUE(view.showsEmptyText());
    EXPECT_TRUE(view.rows().empty());

    evaluate(model, "2+3");
    EXPECT_FALSE(view.showsEmptyText());
    evaluate(model, "42→A");
    evaluate(model, "2+3");
    ASSERT_EQ(view.rows().size(), 3u);
    EXPECT_EQ(view.rows()[0].expression->text(), QStringLiteral("2+3"));
    EXPECT_EQ(view.rows()[1].expression->text(), QString::fromUtf8("42→A"));
    EXPECT_EQ(view.rows()[1].result->text(), QStringLiteral("42"));
    EXPECT_EQ(view.rows()[2].result->text(), QStringLiteral("5"));
    // Equal texts are still two rows.
    EXPECT_NE(view.rows()[0].id, view.rows()[2].id);
    EXPECT_EQ(view.rows()[0].recall->toolTip(), QStringLiteral("Recall expression"));
    EXPECT_EQ(view.rows()[0].send->toolTip(), QStringLiteral("Send result to Python cell"));
}

TEST(HistoryView, TapeKeepsTheModelsLastTwoHundred)
{
    AppModel model(false);
    HistoryView view(model);
    // The expressions are "0" to "200", one more than the tape holds, so "0" drops out and "1"
    // becomes the oldest.
    for (int i = 0; i < 201; ++i)
        evaluate(model, std::to_string(i));
    ASSERT_EQ(view.rows().size(), 200u);
    EXPECT_EQ(view.rows().front().expression->text(), QStringLiteral("200"));
    EXPECT_EQ(view.rows().back().expression->text(), QStringLiteral("1"));
}

TEST(HistoryView, RecallPutsTheExpressionBackOnTheHomePage)
{
    AppModel model(false);
    HistoryView view(model);
    model.setStudioTab(StudioTab::history);
    evaluate(model, "42→A");
    // Another page and a half-typed expression, so that recall has both to replace while the
    // studio tab stays put.
    model.setPage(LCDPage::graph);
    model.setExpression("1+");
    view.rows()[0].recall->click();
    EXPECT_EQ(model.expression(), "42→A");
    EXPECT_EQ(model.page(), LCDPage::home);
    EXPECT_EQ(model.studioTab(), StudioTab::history);
    EXPECT_EQ(model.history().size(), 1u);
}

TEST(HistoryView, SendMakesAPythonCellFromTheResult)
{
    AppModel model(false);
    HistoryView view(model);
    model.setStudioTab(StudioTab::history);
    // A negative result, to show that the sign reaches the Python source as a plain "-".
    evaluate(model, "1-5");
    const std::size_t cells = model.cells().size();
    view.rows()[0].send->click();
    ASSERT_EQ(model.cells().size(), cells + 1);
    EXPECT_EQ(model.cells().back().source, "value = -4\nprint(value)");
    EXPECT_EQ(model.selectedCell(), model.cells().back().id);
    // Sending adds and selects the cell but does not run it.
    EXPECT_TRUE(model.cells().back().output.empty());
    EXPECT_EQ(model.runningCell(), std::nullopt);
    EXPECT_EQ(model.studioTab(), StudioTab::notebook);
}

} // namespace
} // namespace kx57
