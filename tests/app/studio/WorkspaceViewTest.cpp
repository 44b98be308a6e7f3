/*
 * Tests the root view of the window: its tabs, the studio column that fades in and out beside the
 * calculator, the face's scale, the status line, the notice alert and the drawn result. Clicks go
 * in through the view's own buttons and the outcome is read from both the model and the view,
 * while other changes are made on the model and must show in the view. Tests of the fade pause the
 * animation and set its time by hand, so they do not depend on the machine's speed. Sizes are
 * checked after the window is shown, because the layout is done by then. The last tests compare
 * pixels of the drawn window and count paints while it is resized.
 */
#include "app/face/CalculatorView.h"
#include "app/face/LCDView.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/paint/PaintCache.h"
#include "app/paint/WholePicture.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/history/HistoryView.h"
#include "app/studio/notebook/NotebookView.h"
#include "tests/app/face/PaintTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QVariantAnimation>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace kx57 {
namespace {

// A folder of its own for a persisted workspace, removed afterwards.
struct TempFolder {
    // The random part keeps test processes that run side by side out of each other's folder. The
    // name is only made up here; the folder itself is not created.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kx57-studio-" + Uuid::random().string());
    ~TempFolder()
    {
        // With an error code, remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

TEST(WorkspaceView, TabBarSelectsTheTabAndBuildsItsViewAnew)
{
    AppModel model(false);
    WorkspaceView view(model);
    // The notebook is the tab a new model starts with.
    EXPECT_NE(qobject_cast<NotebookView*>(view.tabContent()), nullptr);
    EXPECT_EQ(view.tabButton(StudioTab::basic)->text(), QStringLiteral("TI-BASIC"));

    QTest::mouseClick(view.tabButton(StudioTab::history), Qt::LeftButton);
    EXPECT_EQ(model.studioTab(), StudioTab::history);
    EXPECT_NE(qobject_cast<HistoryView*>(view.tabContent()), nullptr);

    // A tab chosen by the model (the PRGM key) is shown too.
    model.press(Keys::key("PRGM"));
    EXPECT_EQ(model.studioTab(), StudioTab::basic);
    EXPECT_NE(qobject_cast<BasicStudioView*>(view.tabContent()), nullptr);

    // Selecting the same tab again keeps its view; coming back builds a new one.
    QWidget* basic = view.tabContent();
    // Setting the tab that is already chosen must not rebuild it, or the state of its widgets
    // would be lost; the same pointer proves that.
    model.setStudioTab(StudioTab::basic);
    EXPECT_EQ(view.tabContent(), basic);
    model.setStudioTab(StudioTab::notebook);
    QWidget* notebook = view.tabContent();
    model.setStudioTab(StudioTab::graph);
    model.setStudioTab(StudioTab::notebook);
    EXPECT_NE(view.tabContent(), nullptr);
    EXPECT_NE(view.tabContent(), notebook);
}

// Lets a running column transition finish.
void waitForColumns(const WorkspaceView& view)
{
    // Waits up to 400 times 5 ms, about two seconds and ten times the length of the fade. It gives
    // up silently after that, so callers check the end state themselves.
    for (int i = 0; i < 400 && view.columnTransition(); ++i)
        QTest::qWait(5);
    // Lets the layout posted at the end of the transition take place before widths are read.
    QApplication::processEvents();
}

TEST(WorkspaceView, StudioToggleHidesAndShowsTheStudio)
{
    AppModel model(false);
    WorkspaceView view(model);
    view.resize(1200, 900);
    view.show();
    EXPECT_TRUE(view.studioColumn()->isVisible());
    EXPECT_EQ(view.calculatorColumn()->width(), 442);
    const QWidget* content = view.tabContent();
    view.studioToggle()->click();
    EXPECT_FALSE(model.studioVisible());
    waitForColumns(view);
    // Hidden when the fade has ended, and only then does the calculator get the full 1200 pixels.
    EXPECT_FALSE(view.studioColumn()->isVisible());
    EXPECT_EQ(view.calculatorColumn()->width(), 1200);
    view.studioToggle()->click();
    EXPECT_TRUE(model.studioVisible());
    // On the way back the studio is visible at once, at the start of its fade, so this is checked
    // before waiting.
    EXPECT_TRUE(view.studioColumn()->isVisible());
    EXPECT_NE(view.tabContent(), content); // the tab's view starts afresh
    EXPECT_NE(qobject_cast<NotebookView*>(view.tabContent()), nullptr);
    waitForColumns(view);
    EXPECT_EQ(view.studioOpacity(), 1.0);
    EXPECT_EQ(view.calculatorColumn()->width(), 442);
}

TEST(WorkspaceView, StudioTransitionEasesInAndOutOverAFifthOfASecond)
{
    EXPECT_EQ(WorkspaceView::studioTransitionMs, 200);
    const QEasingCurve curve = WorkspaceView::studioTransitionCurve();
    EXPECT_EQ(curve.valueForProgress(0), 0);
    // Half the time gives half the way, which the test of the half-faded studio builds on.
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 1e-6);
    EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-6);
    EXPECT_LT(curve.valueForProgress(0.2), 0.2); // slow out of the start
    EXPECT_GT(curve.valueForProgress(0.8), 0.8); // and slow into the end
}

// The root view shown at the window's size (1200 x 900 unless told), with its face.
struct ShownWorkspace {
    // The model stands before the view because members are built in this order and destroyed in
    // reverse: the view refers to the model for its whole life.
    AppModel model{false};
    WorkspaceView view{model};
    CalculatorView* face = nullptr;
    explicit ShownWorkspace(int width = 1200)
    {
        view.resize(width, 900);
        view.show();
        QApplication::processEvents();
        // Owned by the view; null if the view holds no face, which tests that use it check first.
        face = view.findChild<CalculatorView*>();
    }
};

TEST(WorkspaceView, TheToggleFadesTheStudioWhileTheCalculatorKeepsItsWidth)
{
    ShownWorkspace shown;
    AppModel& model = shown.model;
    WorkspaceView& view = shown.view;

    view.studioToggle()->click();
    QVariantAnimation* transition = view.columnTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->duration(), WorkspaceView::studioTransitionMs);
    // Paused and put at 100 of 200 ms, the animation stands exactly in the middle however slow the
    // machine is.
    transition->pause();
    transition->setCurrentTime(WorkspaceView::studioTransitionMs / 2);
    QApplication::processEvents();
    // Half way: the studio is still there, half faded, and the face has not moved.
    EXPECT_TRUE(view.studioColumn()->isVisible());
    EXPECT_NEAR(view.studioOpacity(), 0.5, 1e-6);
    EXPECT_EQ(view.calculatorColumn()->width(), 442);
    transition->resume();
    waitForColumns(view);
    EXPECT_EQ(view.columnTransition(), nullptr);
    EXPECT_FALSE(view.studioColumn()->isVisible());

    // A model change that is not the toggle (a key opening a tab) is at once.
    model.openPrograms();
    // No transition is left running and the opacity is full in the same call, without waiting.
    EXPECT_EQ(view.columnTransition(), nullptr);
    EXPECT_TRUE(view.studioColumn()->isVisible());
    EXPECT_EQ(view.studioOpacity(), 1.0);
}

TEST(WorkspaceView, ATogglePressedDuringTheTransitionTurnsItRound)
{
    ShownWorkspace shown;
    AppModel& model = shown.model;
    WorkspaceView& view = shown.view;

    view.studioToggle()->click();
    ASSERT_NE(view.columnTransition(), nullptr);
    view.columnTransition()->pause();
    // At 50 of 200 ms the eased curve has barely left its start, so the studio is still more than
    // half opaque.
    view.columnTransition()->setCurrentTime(WorkspaceView::studioTransitionMs / 4);
    const double reached = view.studioOpacity();
    ASSERT_GT(reached, 0.5);
    ASSERT_LT(reached, 1.0);
    view.studioToggle()->click();
    EXPECT_TRUE(model.studioVisible());
    // It turns round from where the fade got to, without a jump.
    EXPECT_EQ(view.studioOpacity(), reached);
    ASSERT_NE(view.columnTransition(), nullptr);
    // The first fade was paused by the test; the one that turns it round must run by itself.
    EXPECT_EQ(view.columnTransition()->state(), QAbstractAnimation::Running);
    waitForColumns(view);
    EXPECT_TRUE(view.studioColumn()->isVisible());
    EXPECT_EQ(view.studioOpacity(), 1.0);
    EXPECT_EQ(view.calculatorColumn()->width(), 442);

    // Many presses in a row end in the state of the last one.
    for (int i = 0; i < 7; ++i) {
        view.studioToggle()->click();
        QTest::qWait(15);
    }
    waitForColumns(view);
    EXPECT_FALSE(model.studioVisible());
    EXPECT_FALSE(view.studioColumn()->isVisible());
    EXPECT_EQ(view.calculatorColumn()->width(), 1200);
}

TEST(WorkspaceView, ANarrowWindowCutsTheStudioOffInsteadOfSqueezingTheFace)
{
    ShownWorkspace shown(700); // as while the window grows round a studio being shown
    WorkspaceView& view = shown.view;
    EXPECT_EQ(view.calculatorColumn()->width(), 442);
    // 442 for the calculator, 1 between the columns and 590 for the studio make 1033, more than
    // the 700 there are. The studio keeps its least width and runs past the window's edge.
    EXPECT_EQ(view.studioColumn()->width(), 590);
    view.resize(1300, 900);
    QApplication::processEvents();
    EXPECT_EQ(view.calculatorColumn()->width(), 442);
    // With room to spare, the studio takes what is left beside the column and the one pixel
    // between: 857.
    EXPECT_EQ(view.studioColumn()->width(), 1300 - 442 - 1);
}

TEST(WorkspaceView, FaceScale)
{
    // The scale follows whichever of width and height is tighter and stops at 1. Height 913 less
    // 18 is just 895, hence 1.0, while 760 gives 742 / 895, about 0.83. In the last case the
    // height is ample and the width alone halves the face.
    EXPECT_EQ(WorkspaceView::faceScale(438, 913), 1.0);
    EXPECT_EQ(WorkspaceView::faceScale(2000, 2000), 1.0);
    EXPECT_EQ(WorkspaceView::faceScale(442, 760), (760.0 - 18) / 895);
    EXPECT_EQ(WorkspaceView::faceScale(243, 2000), 0.5);
}

TEST(WorkspaceView, StatusTextFollowsProgramPythonAndSaves)
{
    AppModel model(false);
    WorkspaceView view(model);
    EXPECT_EQ(view.statusText(), QStringLiteral("Ready to explore"));

    // A program waiting for input wins over everything else.
    model.createProgram(std::string("ASK"), "Input A");
    model.runProgram();
    // The program now waits at Input; without this check the label could be compared for a run
    // that had already ended.
    ASSERT_TRUE(model.basicStatus().isActive());
    EXPECT_EQ(view.statusText(), QString::fromStdString(model.basicStatusLabel()));
    model.stopProgram();
    EXPECT_FALSE(model.basicStatus().isActive());
    EXPECT_EQ(view.statusText(), QStringLiteral("Ready to explore"));

    // A failed program run shows no "Program error" in the status line.
    model.createProgram(std::string("BAD"), "Disp 1/0");
    model.runProgram();
    // The run goes on from the event loop, so the test waits for it, up to about a second.
    for (int i = 0; i < 200 && model.basicStatus().isActive(); ++i)
        QTest::qWait(5);
    // Proves that the run did fail, as otherwise the ready text below would say nothing about
    // errors.
    ASSERT_TRUE(model.basicError().has_value());
    EXPECT_EQ(view.statusText(), QStringLiteral("Ready to explore"));
}

TEST(WorkspaceView, NoticeFromBeforeTheWindowWasShownComesUpWithIt)
{
    AppModel model(false);
    model.setNotice(std::string("Recovered"));
    WorkspaceView view(model);
    EXPECT_EQ(view.noticeAlert(), nullptr);
    view.show();
    // The alert is opened from the event loop some time after the window is shown, so the test
    // waits up to two seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.noticeAlert() != nullptr; }, 2000));
    EXPECT_EQ(view.noticeAlert()->text(), QStringLiteral("Recovered"));
    EXPECT_TRUE(view.noticeAlert()->isVisible());
}

// Holds a cell run until the test lets it end.
class HeldRunner : public CellRunner {
public:
    // Holds a reference, because the model takes ownership of the runner and the test could not
    // ask it for the callback later.
    explicit HeldRunner(std::function<void(CellRunOutcome)>& done) : done_(done) {}
    void run(std::string, VariableTable, double, std::function<void(CellRunOutcome)> done) override
    {
        done_ = std::move(done);
    }

private:
    std::function<void(CellRunOutcome)>& done_;
};

TEST(WorkspaceView, RunningCellShowsComputingAndTheOrangeDot)
{
    // Declared before the model, so the folder is removed after the model that writes to it is
    // gone.
    TempFolder folder;
    AppModel model(true, folder.path);
    std::function<void(CellRunOutcome)> done;
    model.setCellRunner(std::make_unique<HeldRunner>(done));
    WorkspaceView view(model);
    const QColor idle(123, 148, 117);
    EXPECT_EQ(view.pythonDotColour(), idle);
    model.runCell(model.cells()[0].id);
    ASSERT_TRUE(model.runningCell().has_value());
    EXPECT_EQ(view.statusText(), QString::fromUtf8("Computing…"));
    EXPECT_EQ(view.pythonDotColour(), QColor(201, 94, 54));

    PythonResult result;
    result.output = "ok";
    // Ends the run the way a real runner would, with a result that goes through the model to the
    // status line and the dot.
    done(CellRunOutcome{result, {}});
    QApplication::processEvents();
    ASSERT_FALSE(model.runningCell().has_value());
    EXPECT_EQ(view.pythonDotColour(), idle);
    // The run ended with a save.
    ASSERT_TRUE(model.savedAt().has_value());
    EXPECT_EQ(view.statusText(), QStringLiteral("Workspace saved"));
}

TEST(WorkspaceView, NoticeShowsOnceInTheWorkspaceAlert)
{
    AppModel model(false);
    WorkspaceView view(model);
    view.show();
    EXPECT_EQ(view.noticeAlert(), nullptr);

    model.setNotice(std::string("First notice"));
    // With the window already on screen, the alert is there as soon as the notice is set, without
    // waiting.
    QMessageBox* alert = view.noticeAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Workspace"));
    EXPECT_EQ(alert->text(), QStringLiteral("First notice"));
    EXPECT_TRUE(alert->isVisible());

    // Other model changes leave the one alert as it is.
    model.setStudioTab(StudioTab::graph);
    EXPECT_EQ(view.noticeAlert(), alert);

    // Closing the alert also clears the notice in the model; if it stayed, the tab change below
    // would bring the alert up again.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(model.notice().has_value());
    EXPECT_EQ(view.noticeAlert(), nullptr);
    model.setStudioTab(StudioTab::data);
    EXPECT_EQ(view.noticeAlert(), nullptr);

    model.setNotice(std::string("Second notice"));
    ASSERT_NE(view.noticeAlert(), nullptr);
    EXPECT_EQ(view.noticeAlert()->text(), QStringLiteral("Second notice"));
    // Escape closes it the same way.
    QTest::keyClick(view.noticeAlert(), Qt::Key_Escape);
    EXPECT_FALSE(model.notice().has_value());
    EXPECT_EQ(view.noticeAlert(), nullptr);
}

} // namespace
} // namespace kx57

namespace kx57 {
namespace {

TEST(WorkspaceView, GrabsToPng)
{
    ShownWorkspace shown;
    WorkspaceView& view = shown.view;
    // The face area lies between the 40-pixel header and the 29-pixel footer.
    CalculatorView* face = shown.face;
    ASSERT_NE(face, nullptr);
    // 900 less 40 and 29 leaves 831 for the face area, so the height decides: (831 - 18) / 895,
    // about 0.91.
    EXPECT_EQ(face->scale(), WorkspaceView::faceScale(442, 900 - 40 - 29));
    EXPECT_LT(face->scale(), 1.0);
    const QString path = QString::fromStdString(
        (std::filesystem::temp_directory_path() / ("kx57-studio-" + Uuid::random().string() + ".png")).string());
    ASSERT_TRUE(view.grab().save(path, "PNG"));
    EXPECT_GT(QFile(path).size(), 0);
    QFile::remove(path);
}

TEST(WorkspaceView, FaceCastsItsShadowBelowAndAroundItself)
{
    ShownWorkspace shown;
    ASSERT_NE(shown.face, nullptr);
    const QImage image = shown.view.grab().toImage();
    // The face's place in the coordinates of the root view, which are those of the grabbed image.
    const QRect rect(shown.face->mapTo(&shown.view, QPoint(0, 0)), shown.face->size());
    // A point near the left edge at half height, beyond the shadow's reach, gives the plain
    // background to compare with.
    const QColor paper = image.pixelColor(2, 450);
    auto darker = [&](QPoint at) { return image.pixelColor(at).lightness() < paper.lightness(); };
    // Shifted 18 pixels down, the shadow shows most under the face, also
    // over the footer's band, a little at the sides and hardly above.
    EXPECT_TRUE(darker(QPoint(rect.center().x(), rect.bottom() + 8)));
    EXPECT_TRUE(darker(QPoint(rect.center().x(), rect.bottom() + 20)));
    EXPECT_TRUE(darker(QPoint(rect.left() - 4, rect.center().y())));
    EXPECT_TRUE(darker(QPoint(rect.right() + 4, rect.center().y())));
    EXPECT_FALSE(darker(QPoint(rect.center().x(), rect.top() - 8)));
    // At 40 pixels to the side the shadow has ended, so the colour must match exactly, not just be
    // no darker.
    EXPECT_EQ(image.pixelColor(rect.left() - 40, rect.center().y()), paper);
}

TEST(WorkspaceView, TheCalculatorColumnIsOnePictureWhileTheWindowIsResizedBesideIt)
{
    ShownWorkspace shown;
    // Two levels above the face is the widget that carries the effect; another layer between them
    // would make the cast below give null.
    QWidget* column = shown.face->parentWidget()->parentWidget();
    auto* picture = dynamic_cast<WholePicture*>(column->graphicsEffect());
    ASSERT_NE(picture, nullptr);
    QTest::qWait(PaintCache::settleMs * 2); // pictures drawn exactly after the window was laid out
    // One resize and three draws before counting let the picture be taken, so that the counters
    // see only its reuse.
    shown.view.resize(1206, 900);
    for (int i = 0; i < 3; ++i)
        testing::onScreen(shown.view);
    testing::PaintCounter counter;
    const int served = picture->served();
    // From 1212 to 1266 in steps of 6 makes ten resizes, with one draw after each, which is why
    // ten more served pictures are expected.
    for (int width = 1212; width <= 1266; width += 6) {
        shown.view.resize(width, 900);
        testing::onScreen(shown.view);
    }
    EXPECT_EQ(picture->served(), served + 10);
    // The column keeps its width while the window grows, so neither the face nor its screen has to
    // paint again.
    EXPECT_EQ(counter.of(shown.face), 0);
    EXPECT_EQ(counter.of(shown.face->lcd()), 0);

    // A key pressed changes the screen, which shows at once, exactly.
    const QImage before = testing::onScreen(shown.view);
    shown.model.press(Keys::key("7"));
    QApplication::processEvents();
    const QImage after = testing::onScreen(shown.view);
    EXPECT_GE(counter.of(shown.face->lcd()), 1);
    // With the effect off the column is painted directly. Equal images show that the picture
    // served after the key press was neither stale nor blurred.
    picture->setEnabled(false);
    const QImage plain = testing::onScreen(shown.view);
    picture->setEnabled(true);
    // Makes sure the key changed something on screen, as otherwise a stale picture would pass the
    // next check too.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, plain);
}

} // namespace
} // namespace kx57
