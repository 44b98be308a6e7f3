/*
 * Feeds evaluations into a real AppModel and reads back what HistoryView makes of them: the rows,
 * the places they take, and the model state that a row's buttons change. Each view is given its
 * model by reference and is never told to refresh, so the checks after an evaluation also prove
 * that it follows the model by itself. Where a prepared tape is needed, the test saves a workspace
 * file in a temporary folder and lets a second model load it.
 */
#include "app/model/AppModel.h"
#include "app/studio/history/HistoryView.h"

#include "core/workspace/WorkspaceStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <filesystem>

#include <gtest/gtest.h>

namespace kx57 {
namespace {

// A failed ASSERT returns from this helper only, so the calling test goes on. The message prints
// the model's error.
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
    // Three evaluations give three rows. Index 0 is the latest, so the store to A is in the middle
    // and the first "2+3" is at index 2.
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
    for (int i = 0; i < 201; ++i)
        evaluate(model, std::to_string(i));
    // The loop enters 0 to 200, one more than the tape holds, so the entry "0" is dropped and "1"
    // becomes the oldest.
    ASSERT_EQ(view.rows().size(), 200u);
    EXPECT_EQ(view.rows().front().expression->text(), QStringLiteral("200"));
    EXPECT_EQ(view.rows().back().expression->text(), QStringLiteral("1"));
}

TEST(HistoryView, RowsOutOfSightHoldThePlaceTheirCardsTake)
{
    // A tape as a workspace file may hold it: texts of several lines, other
    // scripts, long texts; 200 entries so that most are out of sight.
    QTemporaryDir folder;
    // The snapshot of a throwaway model supplies the other workspace fields, so only the history
    // has to be filled in here.
    WorkspaceSnapshot snapshot = AppModel(false).snapshot();
    const std::vector<std::pair<std::string, std::string>> texts{
        {"2+3", "5"}, {"1\n2", "3"}, {"x", "a\nb\nc"}, {"\xCE\xB1\xE2\x86\x92" "A", "\xE6\xBC\xA2"},
        {std::string(300, '9'), "1E300"}, {"", ""}};
    for (int i = 0; i < 200; ++i) {
        // The six texts repeat in turn: entry 199 gets index 199 % 6 = 1, the two-line "1\n2".
        const auto& [expression, result] = texts[static_cast<std::size_t>(i) % texts.size()];
        snapshot.history.push_back({Uuid::random(), expression, result, Date{static_cast<double>(i)}});
    }
    std::filesystem::create_directories(std::filesystem::path(folder.path().toStdString()) / "KX57");
    WorkspaceStore::save(snapshot, std::filesystem::path(folder.path().toStdString()) / "KX57" / "workspace.json");
    AppModel model(true, folder.path().toStdString());
    ASSERT_EQ(model.history().size(), 200u);

    HistoryView view(model);
    view.resize(700, 600);
    view.show();
    QApplication::processEvents();
    EXPECT_GT(view.builtRowCount(), 0u);
    EXPECT_LT(view.builtRowCount(), 20u);
    // The places are noted before rows() is called, because rows() hands out widgets for all 200
    // entries. Asked later, the geometry could come from finished cards and would no longer test
    // the reckoning.
    std::vector<QRect> reckoned;
    for (std::size_t i = 0; i < 200; ++i)
        reckoned.push_back(view.rowGeometry(i));
    const std::vector<HistoryView::Row>& rows = view.rows();
    QApplication::processEvents();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QWidget* card = rows[i].expression->parentWidget();
        EXPECT_EQ(card->geometry(), reckoned[i]) << i;
        EXPECT_EQ(card->sizeHint().height(), reckoned[i].height()) << i;
        // The model keeps the oldest entry first and the view shows the newest first, so row 0
        // belongs to entry 199.
        EXPECT_EQ(rows[i].expression->text().toStdString(), model.history()[199 - i].expression);
    }
    // Scrolled to the end, the rows built follow the view.
    QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // processEvents() does not deliver these deferred deletions here, so cards given up with
    // deleteLater() would still exist. After rows() the count has to fall below 20 again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_LT(view.builtRowCount(), 20u);
}

TEST(HistoryView, RecallPutsTheExpressionBackOnTheHomePage)
{
    AppModel model(false);
    HistoryView view(model);
    model.setStudioTab(StudioTab::history);
    evaluate(model, "42→A");
    model.setPage(LCDPage::graph);
    // An unfinished expression on another page gives the recall two things to replace.
    model.setExpression("1+");
    view.rows()[0].recall->click();
    EXPECT_EQ(model.expression(), "42→A");
    EXPECT_EQ(model.page(), LCDPage::home);
    EXPECT_EQ(model.studioTab(), StudioTab::history);
    // The recall only fills in the expression. Had it evaluated too, there would be a second
    // entry.
    EXPECT_EQ(model.history().size(), 1u);
}

TEST(HistoryView, SendMakesAPythonCellFromTheResult)
{
    AppModel model(false);
    HistoryView view(model);
    model.setStudioTab(StudioTab::history);
    evaluate(model, "1-5");
    const std::size_t cells = model.cells().size();
    view.rows()[0].send->click();
    ASSERT_EQ(model.cells().size(), cells + 1);
    // 1-5 gives -4, and the cell gets that result, not the expression. The empty output and the
    // missing running cell below show that it is added without being run.
    EXPECT_EQ(model.cells().back().source, "value = -4\nprint(value)");
    EXPECT_EQ(model.selectedCell(), model.cells().back().id);
    EXPECT_TRUE(model.cells().back().output.empty());
    EXPECT_EQ(model.runningCell(), std::nullopt);
    EXPECT_EQ(model.studioTab(), StudioTab::notebook);
}

} // namespace
} // namespace kx57
