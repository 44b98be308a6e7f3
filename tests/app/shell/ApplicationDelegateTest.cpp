/*
 * Starts the application's delegate on a temporary data folder and drives it as a user would,
 * through the model, the menus, the window and the keyboard. Model changes reach the window and
 * the workspace file through the event loop, by queued calls, an animated resize and a countdown,
 * so the tests turn that loop before they look at the result. The delegate is a local of the test,
 * while the data folder belongs to the fixture, so several launches in one test share the same
 * folder. Keyboard tests first make the window active and settle the focus, because the focus
 * decides whether a key goes to a text field or to the calculator.
 */
#include "ShellTestSupport.h"

#include "app/face/CalculatorView.h"
#include "app/face/KeyboardRouter.h"
#include "app/model/AppModel.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/AsyncWait.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/basic/BasicStudioView.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/widgets/CodeEditor.h"
#include "app/widgets/PythonTextView.h"
#include "app/widgets/WrappedTextView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace kx57 {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// Records what the model asked the file panels for and cancels every one.
class RecordingPanels : public FilePanels {
public:
    // Holds the log by reference because the model takes ownership of the panels, while the test
    // still has to read what they recorded. The log has to be alive whenever a panel is asked.
    explicit RecordingPanels(std::vector<std::string>& log) : log_(log) {}
    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) override
    {
        log_.push_back(std::string("open ") + kind(request));
        return std::nullopt;
    }
    std::optional<std::filesystem::path> chooseFileToSave(const FilePanelRequest& request) override
    {
        // A save entry also holds the proposed name, as in "save notebook Untitled.kx57.json"; an
        // open entry is the action and the kind alone.
        log_.push_back(std::string("save ") + kind(request) + " " + request.proposedName);
        return std::nullopt;
    }

private:
    static const char* kind(const FilePanelRequest& request)
    {
        return request.kind == FilePanelRequest::Kind::notebook ? "notebook" : "program";
    }
    std::vector<std::string>& log_;
};

// The leading :: is needed, since inside kx57 the bare name testing means kx57::testing.
class Delegate : public ::testing::Test {
protected:
    // Starts a delegate with the given switches. The fixture's folder is set before start(), which
    // builds the model, so the model loads from and saves to that folder and not the user's own.
    std::unique_ptr<ApplicationDelegate> launch(std::vector<std::string> switches = {})
    {
        // The first entry stands where a command line has the program's name; the switches follow
        // it.
        switches.insert(switches.begin(), "kx57");
        auto delegate = std::make_unique<ApplicationDelegate>(switches);
        delegate->setDataFolder(data.path());
        delegate->start();
        return delegate;
    }

    // Lets queued deliveries (the studio sizing) arrive and the window's
    // resize run to its end.
    static void settle(const ApplicationDelegate& delegate)
    {
        // The first wait lets queued calls start a resize; the loop then waits for it to end, for
        // at most 400 turns of 5 ms, about 2 seconds. Running out of turns is not reported here
        // but shows in the size checks that follow.
        QTest::qWait(20);
        for (int i = 0; i < 400 && delegate.windowResize(); ++i)
            QTest::qWait(5);
    }

    // The window's content: the root view, below the menu bar.
    static QSize content(const QMainWindow& window) { return window.centralWidget()->size(); }
    // Measured rather than fixed, since the bar's height depends on style and font. A content
    // height of 900 in a window of 922 gives 22.
    static int menuHeight(const QMainWindow& window) { return window.height() - content(window).height(); }

    // Finds an item by the exact text of its menu and its own, looking one level deep. Gives
    // nullptr if there is no such item, so a misspelt title has to be caught by the caller.
    static QAction* menuItem(QMainWindow& window, const QString& menu, const QString& item)
    {
        for (QAction* top : window.menuBar()->actions())
            if (top->text() == menu && top->menu())
                for (QAction* action : top->menu()->actions())
                    if (action->text() == item)
                        return action;
        return nullptr;
    }

    // Destroyed after the test body and so after the delegate, which may still use the folder
    // while it closes.
    TempFolder data;
};

TEST_F(Delegate, LaunchBuildsTheWindowAroundTheRootView)
{
    auto delegate = launch();
    ASSERT_NE(delegate->window(), nullptr);
    ASSERT_NE(delegate->model(), nullptr);
    ASSERT_NE(delegate->router(), nullptr);
    QMainWindow& window = *delegate->window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KX\u201357 \u00B7 Scientific Studio"));
    QApplication::processEvents();
    // The content is 1200 by 900, the menu bar above it not counted.
    EXPECT_EQ(content(window), QSize(1200, 900));
    EXPECT_GT(menuHeight(window), 0);
    // QRect::bottom() is the last row inside the rectangle, so one more is the row where the
    // content has to begin, with no gap or overlap.
    EXPECT_EQ(window.menuBar()->geometry().bottom() + 1, window.centralWidget()->y());
    // The least content height is 760, and the menu bar comes on top of it.
    EXPECT_EQ(window.minimumSize(), QSize(1080, 760 + menuHeight(window)));
    // So the face is drawn at (900 - 40 - 29 - 18) / 895.
    auto* face = window.findChild<CalculatorView*>();
    ASSERT_NE(face, nullptr);
    // That is 813 / 895, about 0.9084. EXPECT_EQ compares doubles exactly, so the scale has to be
    // calculated from the same values; the looser check below states the result in plain figures.
    EXPECT_EQ(face->scale(), (900.0 - 40 - 29 - 18) / 895);
    EXPECT_NEAR(face->scale(), 0.908, 0.0005);
    EXPECT_NE(qobject_cast<WorkspaceView*>(window.centralWidget()), nullptr);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(245, 243, 237));
    EXPECT_TRUE(delegate->model()->persistEnabled());
    EXPECT_TRUE(delegate->router()->isWatching());
    // Nothing has been handed over for saving yet, which is why the first autosave step after a
    // launch always finds a difference.
    EXPECT_FALSE(delegate->lastSnapshot().has_value());
}

TEST_F(Delegate, OpeningSwitchesApplyInOrder)
{
    {
        // The inner block ends this delegate before the next one starts on the same folder.
        auto delegate = launch({"--graph"});
        EXPECT_EQ(delegate->model()->studioTab(), StudioTab::graph);
        EXPECT_EQ(delegate->model()->page(), LCDPage::graph);
        EXPECT_FALSE(delegate->model()->shortcutsVisible());
    }
    {
        // --basic comes after --graph: the program library wins.
        auto delegate = launch({"--basic", "--shortcuts", "--graph"});
        EXPECT_EQ(delegate->model()->studioTab(), StudioTab::basic);
        EXPECT_EQ(delegate->model()->page(), LCDPage::programs);
        EXPECT_TRUE(delegate->model()->studioVisible());
        EXPECT_TRUE(delegate->model()->shortcutsVisible());
    }
}

TEST_F(Delegate, AutosaveWritesOnceAfterAQuietSpell)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    ASSERT_FALSE(std::filesystem::exists(data.workspace()));

    // The first change after launch saves, whatever it touched.
    model.setStudioTab(StudioTab::history);
    // Less than the quiet spell. The second change comes 600 ms after the first, and after another
    // 600 ms there is still no file, although 1200 ms have passed since the first change. A
    // countdown that was not restarted could have run out by then.
    QTest::qWait(600);
    model.setStudioTab(StudioTab::graph); // restarts the countdown
    QTest::qWait(600);
    EXPECT_FALSE(std::filesystem::exists(data.workspace()));
    EXPECT_TRUE(AsyncWait::until([&] { return std::filesystem::exists(data.workspace()); }, 2000ms, 20ms));
    ASSERT_TRUE(delegate->lastSnapshot().has_value());
}

TEST_F(Delegate, AutosaveComparesTheSavedFieldsOnly)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    // Tells whether a file was written since the last call and removes it, so each check starts
    // without one. The removal itself causes no new save, because the delegate compares with its
    // last snapshot and not with the disk.
    const auto written = [&] {
        const bool exists = std::filesystem::exists(data.workspace());
        std::filesystem::remove(data.workspace());
        return exists;
    };

    // Writes although nothing was changed, since there is no earlier snapshot to compare with. The
    // second call finds an equal one and writes nothing.
    delegate->saveIfChanged();
    EXPECT_TRUE(written());
    delegate->saveIfChanged();
    EXPECT_FALSE(written());

    model.setStudioTab(StudioTab::data);
    model.setStudioVisible(false);
    model.setShortcutsVisible(true);
    model.setTrace(true);
    model.setStatX("9");
    delegate->saveIfChanged();
    EXPECT_FALSE(written()) << "view state is not workspace content";

    model.setExpression("1");
    // The expression was empty before, so the two assignments cancel out. The step compares
    // content and does not count change signals.
    model.setExpression("");
    delegate->saveIfChanged();
    EXPECT_FALSE(written()) << "a change undone before the step leaves nothing to save";

    model.setExpression("12");
    delegate->saveIfChanged();
    EXPECT_TRUE(written());

    // A save the model makes by itself does not count: the step still hands
    // over the content it has not seen, and the model, which wrote that
    // content already, writes nothing.
    model.setExpression("1+1");
    model.evaluate();
    // Also removes the file the evaluation wrote. The step after it still writes nothing, so the
    // model goes by the content it last wrote, even when the file is gone.
    EXPECT_TRUE(written());
    delegate->saveIfChanged();
    EXPECT_FALSE(written());
}

TEST_F(Delegate, WindowFollowsTheStudio)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    QMainWindow& window = *delegate->window();
    QApplication::processEvents();
    const int menu = menuHeight(window);

    model.setStudioVisible(false);
    EXPECT_EQ(window.width(), 1200) << "the size follows on the next turn of the run loop";
    settle(*delegate);
    EXPECT_EQ(window.width(), 442);
    // The minimum has to fall along with the width, since a window cannot be made narrower than
    // its minimum of 1080.
    EXPECT_EQ(window.minimumWidth(), 442);
    EXPECT_EQ(content(window).height(), 900);

    model.setStudioVisible(true);
    settle(*delegate);
    EXPECT_EQ(window.minimumSize(), QSize(1080, 760 + menu));
    EXPECT_EQ(window.width(), 1200);

    // Showing the shown studio again widens a narrowed window back to 1200...
    window.resize(1100, 900 + menu);
    // The studio is already visible, so this assigns the same value again. The window must react
    // to the assignment itself and not only to a change of value.
    model.openPrograms();
    settle(*delegate);
    EXPECT_EQ(window.width(), 1200);
    // ...and leaves a wider one as it is.
    window.resize(1300, 900 + menu);
    model.setStudioVisible(true);
    settle(*delegate);
    EXPECT_EQ(window.width(), 1300);

    // Each assignment is applied with its own value, in order.
    model.setStudioVisible(false);
    // Both assignments are made before the event loop turns, from a width of 1300. Applying only
    // the last would leave the wider window at 1300; hiding first and then showing ends at 1200,
    // so the width below shows that neither was dropped.
    model.setStudioVisible(true);
    settle(*delegate);
    EXPECT_EQ(window.width(), 1200);
    EXPECT_EQ(window.minimumWidth(), 1080);
    EXPECT_EQ(content(window), QSize(1200, 900));
}

TEST_F(Delegate, TheWindowResizesInStepsAndATurnMidWayIsSound)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    QMainWindow& window = *delegate->window();
    QApplication::processEvents();

    // Half way through hiding: between the two widths, the minimum already lowered.
    model.setStudioVisible(false);
    QApplication::processEvents();
    QVariantAnimation* resize = delegate->windowResize();
    ASSERT_NE(resize, nullptr);
    EXPECT_EQ(resize->duration(), WorkspaceView::studioTransitionMs);
    // Pausing stops the animation's clock, so the test can set the half-way time and check an
    // exact width, however slow the machine is.
    resize->pause();
    resize->setCurrentTime(WorkspaceView::studioTransitionMs / 2);
    QApplication::processEvents();
    // Half way between 1200 and 442 is 821.
    EXPECT_EQ(window.width(), (1200 + 442) / 2);
    // Lowered before the window shrinks; otherwise the old minimum would hold the width at 1080.
    EXPECT_EQ(window.minimumWidth(), 442);

    // Shown again from there: it grows back without first snapping to the
    // 1080 minimum, which holds once it is done.
    model.setStudioVisible(true);
    QApplication::processEvents();
    ASSERT_NE(delegate->windowResize(), nullptr);
    // The window is near 821 when it turns round. Raising the minimum to 1080 at once would force
    // it to that width in one jump, so during growth the minimum may not exceed the current width.
    EXPECT_LT(window.width(), 1080);
    EXPECT_LE(window.minimumWidth(), window.width());
    settle(*delegate);
    EXPECT_EQ(window.width(), 1200);
    EXPECT_EQ(window.minimumWidth(), 1080);

    // Hidden and shown over and over, it ends where the last change asks.
    for (int i = 0; i < 9; ++i) {
        // Even rounds hide and odd rounds show. The ninth has i = 8 and hides, so the window has
        // to end at 442.
        model.setStudioVisible(i % 2 == 0 ? false : true);
        QTest::qWait(15);
    }
    settle(*delegate);
    EXPECT_FALSE(model.studioVisible());
    EXPECT_EQ(window.width(), 442);
    EXPECT_EQ(window.minimumWidth(), 442);
    EXPECT_EQ(content(window).height(), 900);
}

TEST_F(Delegate, QuitStopsTheProgramBeforeSaving)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    // The program stores 1 in K and then loops without end, so it is still running when the quit
    // begins and has a variable whose value must reach the file.
    model.createProgram("LOOP", "1\u2192K\nWhile 1\nEnd");
    model.runProgram();
    AsyncWait::sleep(60ms);
    ASSERT_TRUE(model.programActive());

    // The order matters: stopping the program hands over its final variables, so a save made
    // before that would leave K out.
    delegate->prepareToQuit();
    EXPECT_EQ(model.basicStatus(), TIBasicStatus::stopped());
    // The router no longer takes keys once the quit has begun, so none can change the model after
    // its last save.
    EXPECT_FALSE(delegate->router()->isWatching());
    ASSERT_TRUE(std::filesystem::exists(data.workspace()));
    // The program's final variables were mirrored before the save.
    const std::string saved = [&] {
        std::ifstream in(data.workspace());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(saved.find("\"LOOP\""), std::string::npos);
    // The quotes make this match K as a name of its own. The K in the program's source stands
    // inside a longer string and does not match.
    EXPECT_NE(saved.find("\"K\""), std::string::npos);
}

TEST_F(Delegate, LosingKeyStatusHidesTheBadges)
{
    auto delegate = launch({"--shortcuts"});
    ASSERT_TRUE(delegate->model()->shortcutsVisible());
    // Called directly, so the test does not depend on how the platform reports a change of the
    // active window.
    delegate->windowDeactivated();
    EXPECT_FALSE(delegate->model()->shortcutsVisible());
}

TEST_F(Delegate, MenuHoldsTheApplicationFileAndEditMenus)
{
    auto delegate = launch();
    QMainWindow& window = *delegate->window();
    QStringList titles;
    for (QAction* top : window.menuBar()->actions())
        titles << top->text();
    // Comparing the whole list fixes the order and also rules out an extra menu.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("KX\u201357"), "File", "Edit"}));

    struct Item {
        const char* menu;
        QString title;
        QKeySequence keys;
    };
    // An empty key sequence is checked as well: such an item must have no shortcut.
    const Item items[] = {
        {"KX\u201357", QStringLiteral("About KX\u201357"), {}},
        {"KX\u201357", QStringLiteral("Quit KX\u201357"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"File", QStringLiteral("Open Notebook\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"File", QStringLiteral("Save Notebook As\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"File", QStringLiteral("Import TI-BASIC Program\u2026"), {}},
        {"File", QStringLiteral("Export TI-BASIC Program\u2026"), {}},
        {"Edit", QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Edit", QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"Edit", QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Edit", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Edit", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Edit", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const Item& item : items) {
        QAction* action = menuItem(window, QString::fromUtf8(item.menu), item.title);
        ASSERT_NE(action, nullptr) << item.title.toStdString();
        EXPECT_EQ(action->shortcut(), item.keys) << item.title.toStdString();
    }
}

TEST_F(Delegate, FileItemsRunTheModelsFileOperations)
{
    auto delegate = launch();
    std::vector<std::string> log;
    // Put in before an item is triggered, so that no real file dialog opens and waits for the
    // user.
    delegate->model()->setFilePanels(std::make_unique<RecordingPanels>(log));
    QMainWindow& window = *delegate->window();
    for (const char* item : {"Open Notebook\u2026", "Save Notebook As\u2026", "Import TI-BASIC Program\u2026",
                             "Export TI-BASIC Program\u2026"})
        menuItem(window, "File", QString::fromUtf8(item))->trigger();
    // One entry per item, in the order triggered. The last name is made from the selected program,
    // QUAD after a fresh launch.
    EXPECT_EQ(log, (std::vector<std::string>{"open notebook", "save notebook Untitled.kx57.json", "open program",
                                             "save program QUAD.txt"}));
}

TEST_F(Delegate, EditItemsActOnTheFocusedTextField)
{
    auto delegate = launch();
    QMainWindow& window = *delegate->window();
    // Made a child of the window, which deletes it, and so inside the window whose menu acts on
    // the focused widget.
    auto* field = new QLineEdit(QStringLiteral("hello"), &window);
    field->show();
    window.activateWindow();
    field->setFocus();
    // Focus arrives only once the window is active, which can take some turns of the event loop.
    // Triggering an item earlier would act on nothing.
    ASSERT_TRUE(AsyncWait::until([&] { return QApplication::focusWidget() == field; }, 1s, 10ms));
    menuItem(window, "Edit", "Select All")->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));
    menuItem(window, "Edit", "Cut")->trigger();
    EXPECT_EQ(field->text(), QString());
    menuItem(window, "Edit", "Undo")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
}

TEST_F(Delegate, EditItemsAreOfferedForWhatTheFocusedWidgetCanDo)
{
    auto delegate = launch();
    QMainWindow& window = *delegate->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenu* edit = nullptr;
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == "Edit")
            edit = top->menu();
    ASSERT_NE(edit, nullptr);

    auto* host = new QWidget(&window);
    auto* layout = new QVBoxLayout(host);
    auto* field = new QLineEdit(QStringLiteral("hello"));
    auto* output = new QLabel(QStringLiteral("printed by a cell")); // the console's error line
    // Selecting by keyboard lets the label take focus. The caption below can take focus too but
    // has no selectable text, so focus alone must not enable an item.
    output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* cellOutput = new WrappedTextView; // as cell output is shown
    cellOutput->setText(QStringLiteral("42\n1.618"));
    auto* report = new QTextEdit; // a read-only text editor
    report->setPlainText(QStringLiteral("n     5\nmax   5"));
    report->setReadOnly(true);
    auto* caption = new QLabel(QStringLiteral("not selectable"));
    caption->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* widget : std::initializer_list<QWidget*>{field, output, cellOutput, report, caption})
        layout->addWidget(widget);
    host->show();
    // With text on the clipboard, a missing Paste below means that the focused widget does not
    // take text, not that there is nothing to paste.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    const QStringList titles{"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"};
    // Moves the focus to the widget, or away from all widgets for nullptr, and gives the titles of
    // the enabled items in menu order.
    const auto offered = [&](QWidget* focus) {
        if (focus) {
            focus->setFocus();
            EXPECT_TRUE(AsyncWait::until([&] { return QApplication::focusWidget() == focus; }, 1s, 10ms));
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();
        }
        // The items are brought up to date when the menu is about to show. Emitting the signal by
        // hand does this without opening a popup that would have to be closed again.
        emit edit->aboutToShow();
        QStringList enabled;
        for (const QString& title : titles)
            if (menuItem(window, "Edit", title)->isEnabled())
                enabled << title;
        return enabled;
    };

    EXPECT_EQ(offered(nullptr), QStringList());
    EXPECT_EQ(offered(caption), QStringList());
    field->deselect();
    // Without a selection there is nothing to cut or copy, and without an edit nothing to undo.
    EXPECT_EQ(offered(field), (QStringList{"Paste", "Select All"}));
    field->selectAll();
    EXPECT_EQ(offered(field), (QStringList{"Cut", "Copy", "Paste", "Select All"}));
    field->insert(QStringLiteral("typed"));
    // The inserted text replaced the selected "hello". That made an undo step and left no
    // selection, so Undo appears while Cut and Copy go.
    EXPECT_EQ(offered(field), (QStringList{"Undo", "Paste", "Select All"}));

    // Read-only texts copy and select, nothing else.
    EXPECT_EQ(offered(output), QStringList{"Select All"});
    // Start and length: the first 7 characters are "printed", which the copy below has to put on
    // the clipboard.
    output->setSelection(0, 7);
    EXPECT_EQ(offered(output), (QStringList{"Copy", "Select All"}));
    menuItem(window, "Edit", "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("printed"));

    EXPECT_EQ(offered(cellOutput), QStringList{"Select All"});
    // The line break counts as a character: "42" and the break take positions 0 to 2, so "1.618"
    // begins at 3.
    cellOutput->setSelection(3, 8);
    EXPECT_EQ(offered(cellOutput), (QStringList{"Copy", "Select All"}));
    menuItem(window, "Edit", "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1.618"));

    EXPECT_EQ(offered(report), QStringList{"Select All"});
    // Works through the menu on the focused text, and the selection it makes is what enables Copy
    // in the next check.
    menuItem(window, "Edit", "Select All")->trigger();
    EXPECT_EQ(offered(report), (QStringList{"Copy", "Select All"}));
    menuItem(window, "Edit", "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("n     5\nmax   5"));

    // Opening the menu itself leaves the focus, and the selection, on the
    // text it acts on.
    output->setFocus();
    output->setSelection(0, 7);
    // popup() returns at once, unlike exec(), so the test goes on while the menu is open.
    edit->popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(AsyncWait::until([&] { return edit->isVisible(); }, 1s, 10ms));
    // An item acts on the focused widget when it is triggered. If opening the menu took the focus,
    // Copy would have lost its text.
    EXPECT_EQ(QApplication::focusWidget(), output);
    EXPECT_TRUE(menuItem(window, "Edit", "Copy")->isEnabled());
    edit->hide();
}

TEST_F(Delegate, AMenuClosedByEscapeLeavesTheKeyboardWithTheFieldBeingEdited)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    QMainWindow& window = *delegate->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenuBar* bar = window.menuBar();
    // Finds a top-level entry of the bar by its exact title, or gives nullptr.
    const auto title = [&](const QString& text) -> QAction* {
        for (QAction* top : bar->actions())
            if (top->text() == text)
                return top;
        return nullptr;
    };

    // The offscreen platform leaves the closed menu active, where a window
    // manager gives the keyboard back to the window.
    const auto backToTheWindow = [&] {
        QTest::qWait(10);
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(QApplication::activeWindow(), &window);
    };

    struct Field {
        const char* name;
        StudioTab tab;
        // A function and not a pointer, because the widget is looked up only after its tab has
        // been chosen.
        std::function<QWidget*()> find;
    };
    const Field fields[] = {
        {"Python cell", StudioTab::notebook,
         [&] { return static_cast<QWidget*>(window.findChild<NotebookCellView*>()->editor()->textView()); }},
        {"TI-BASIC editor", StudioTab::basic,
         [&] { return static_cast<QWidget*>(window.findChild<BasicStudioView*>()->editor()->textView()); }},
        {"X min", StudioTab::graph, [&] { return static_cast<QWidget*>(window.findChild<QLineEdit*>("xMin")); }},
    };
    // Makes sure there is a program to edit when the TI-BASIC tab is opened.
    if (model.programs().empty())
        model.createProgram("EDITED", "Disp 1");
    // Three fields and two menus make six rounds; the trace below names the round in which a check
    // fails.
    for (const Field& case_ : fields)
        for (const char* menu : {"File", "Edit"}) {
            SCOPED_TRACE(std::string(case_.name) + ", " + menu);
            model.setStudioTab(case_.tab);
            settle(*delegate);
            QWidget* field = case_.find();
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->isVisible());
            // A real click, 4 pixels in from the right edge, gives the focus in the way a user
            // does, not by setFocus().
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, 8));
            ASSERT_TRUE(AsyncWait::until([&] { return QApplication::focusWidget() == field; }, 1s, 10ms));

            // Opened by a click on its title, closed by Escape, as a user does.
            QAction* top = title(QString::fromUtf8(menu));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
            ASSERT_TRUE(AsyncWait::until([&] { return top->menu()->isVisible(); }, 1s, 10ms));
            // Sent to the menu's own window, since an open menu is a popup apart from the main
            // window.
            QTest::keyClick(top->menu()->windowHandle(), Qt::Key_Escape);
            ASSERT_TRUE(AsyncWait::until([&] { return !top->menu()->isVisible(); }, 1s, 10ms));
            backToTheWindow();
            EXPECT_EQ(QApplication::focusWidget(), field);

            // What is typed next lands in the field, not on the calculator.
            const std::string entry = model.expression();
            // Sent to the window and not to the field, so that the application has to decide by
            // focus where the key goes. Sending it straight to the field would pass even if the
            // focus had been lost.
            QTest::keyClick(window.windowHandle(), Qt::Key_7, Qt::NoModifier);
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape, Qt::NoModifier);
            // Had the calculator taken the keys, the 7 would have been added to the expression, or
            // Escape would have acted on it.
            EXPECT_EQ(model.expression(), entry);
            EXPECT_TRUE(model.history().empty());
            QString typed;
            // The three fields are of two classes with different calls for their text. A widget of
            // another class would leave this empty and fail the check below.
            if (auto* line = qobject_cast<QLineEdit*>(field))
                typed = line->text();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
                typed = plain->toPlainText();
            EXPECT_TRUE(typed.contains(QLatin1Char('7'))) << typed.toStdString();

            // The Edit menu offers what that field can do.
            QAction* edit = title(QStringLiteral("Edit"));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
            ASSERT_TRUE(AsyncWait::until([&] { return edit->menu()->isVisible(); }, 1s, 10ms));
            EXPECT_TRUE(menuItem(window, "Edit", "Select All")->isEnabled());
            QTest::keyClick(edit->menu()->windowHandle(), Qt::Key_Escape);
            ASSERT_TRUE(AsyncWait::until([&] { return !edit->menu()->isVisible(); }, 1s, 10ms));
            backToTheWindow();
            EXPECT_EQ(QApplication::focusWidget(), field);
        }

    // With no field focused the keys went to the calculator, and they still do.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    // Starts from an empty expression, so that "7" alone at the end shows the key arrived exactly
    // once.
    model.setExpression("");
    QAction* file = title(QStringLiteral("File"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    ASSERT_TRUE(AsyncWait::until([&] { return file->menu()->isVisible(); }, 1s, 10ms));
    QTest::keyClick(file->menu()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(AsyncWait::until([&] { return !file->menu()->isVisible(); }, 1s, 10ms));
    backToTheWindow();
    // A menu bar that kept the focus after Escape would take the next key for itself.
    EXPECT_FALSE(bar->hasFocus());
    QTest::keyClick(window.windowHandle(), Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(model.expression(), "7");
}

TEST_F(Delegate, StartUpNoticeTakesTheKeyboardAndReturnClosesIt)
{
    // A fresh data folder has no workspace folder yet, and opening the stream would not create
    // one.
    std::filesystem::create_directories(data.workspace().parent_path());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the launch reads it. It is not valid JSON, so loading fails and sets the notice.
    std::ofstream(data.workspace()) << "{ not a workspace";
    auto delegate = launch();
    AppModel& model = *delegate->model();
    ASSERT_TRUE(model.notice().has_value());
    auto* root = qobject_cast<WorkspaceView*>(delegate->window()->centralWidget());
    ASSERT_NE(root, nullptr);
    // The alert is shown from the event loop after the launch, so it is waited for. The pointer is
    // checked first because it is null until the alert exists.
    ASSERT_TRUE(AsyncWait::until([&] { return root->noticeAlert() && root->noticeAlert()->isVisible(); }, 2s, 10ms));
    QMessageBox* alert = root->noticeAlert();
    // The alert, not the window behind it, has the keyboard: its OK button.
    ASSERT_TRUE(AsyncWait::until([&] { return QApplication::activeWindow() == alert; }, 2s, 10ms));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(alert->button(QMessageBox::Ok)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Closing the alert also has to clear the notice in the model; otherwise it could be shown
    // again.
    EXPECT_FALSE(model.notice().has_value());
    EXPECT_EQ(root->noticeAlert(), nullptr);
    // Return went to the alert, not to the calculator.
    EXPECT_TRUE(model.history().empty());
}

// Typing at launch goes to the calculator, and no control of the studio
// stands focused (or is drawn again for it) before the user picks one.
TEST_F(Delegate, AtLaunchNoControlHoldsTheKeyboard)
{
    auto delegate = launch();
    QMainWindow& window = *delegate->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    // The message follows focus without a check because gtest builds it only when the expectation
    // fails, and then focus is not null.
    EXPECT_FALSE(focus && window.centralWidget()->isAncestorOf(focus))
        << "focus on " << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    QTest::keyClick(&window, Qt::Key_7);
    EXPECT_EQ(delegate->model()->expression(), "7");
    // Tab still brings the keyboard into the studio.
    QTest::keyClick(&window, Qt::Key_Tab);
    // isAncestorOf() gives false for null, so this also fails if Tab moved the focus nowhere.
    EXPECT_TRUE(window.centralWidget()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(Delegate, MenuKeysAndCalculatorKeysShareTheKeyboard)
{
    auto delegate = launch();
    AppModel& model = *delegate->model();
    std::vector<std::string> log;
    model.setFilePanels(std::make_unique<RecordingPanels>(log));
    QMainWindow& window = *delegate->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A focused text field would take Ctrl+C as Copy, so the focus is cleared to let the
    // calculator have the key.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();

    // Ctrl+O reaches the File menu; with no text field focused Ctrl+C is the
    // COS key, not Copy.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(log, std::vector<std::string>{"open notebook"});
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(model.expression(), "cos(");
}

TEST_F(Delegate, AboutPanelShowsVersionAndCredits)
{
    auto delegate = launch();
    QMainWindow& window = *delegate->window();
    menuItem(window, QStringLiteral("KX\u201357"), QStringLiteral("About KX\u201357"))->trigger();
    auto* panel = window.findChild<QMessageBox*>(QStringLiteral("aboutPanel"));
    // The trigger has already returned with the panel open, so the panel does not block, and it
    // can be found by its object name.
    ASSERT_NE(panel, nullptr);
    const QString text = panel->text();
    // The name and version have to be the first two lines; the other texts may stand further down.
    EXPECT_TRUE(text.startsWith(QStringLiteral("KX\u201357\nVersion 0.1.0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nA familiar calculator. A scientific imagination.\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("independent implementation")));
    panel->close();
}

} // namespace
} // namespace kx57
