/*
 * Builds the application around one model and one window, then keeps the two in step until the
 * process ends. start() claims the data folder, creates the model, wraps the window around it and
 * subscribes to two model signals: a change restarts the autosave countdown, and a change of
 * studio visibility leads to a window resize. Menu callbacks, smoke tests and later launches all
 * act on that same model. A start that fails to get the folder returns before model or window
 * exists, which is why handlers test model_ or window_ for null.
 */
#include "app/shell/ApplicationDelegate.h"

#include "app/face/KeyboardRouter.h"
#include "app/model/AppModel.h"
#include "app/shell/BasicSmokeTest.h"
#include "app/shell/CommandLine.h"
#include "app/shell/FileDialogPanels.h"
#include "app/shell/MainMenu.h"
#include "app/shell/ScienceSmokeTest.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/SmokeReport.h"
#include "app/shell/WindowCapture.h"
#include "app/studio/WorkspaceView.h"
#include "bridge/PythonSession.h"
#include "core/workspace/WorkspaceStore.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>

namespace kx57 {

ApplicationDelegate::ApplicationDelegate(std::vector<std::string> arguments, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments))
{
    // Starting a running QTimer begins its interval again, so changes at 0, 500 and 900 ms lead to
    // a single save at 2400 ms.
    autosave_.setSingleShot(true);
    autosave_.setInterval(autosaveDelayMs);
    connect(&autosave_, &QTimer::timeout, this, &ApplicationDelegate::saveIfChanged);
}

ApplicationDelegate::~ApplicationDelegate()
{
    // The subscriptions are cut first, so nothing the model signals during teardown can start the
    // timer or queue a resize. The window goes before the model because its WorkspaceView was
    // given a reference to *model_.
    disconnect(autosaveSubscription_);
    disconnect(studioSizeSubscription_);
    if (router_)
        router_->stop();
    router_.reset();
    if (window_)
        window_->removeEventFilter(this);
    window_.reset();
}

void ApplicationDelegate::start()
{
    using namespace CommandLine;

    const bool persist = persists(arguments_);
    std::optional<std::string> savingProblem;
    // The claim comes before the model is built, so a process that does not own the folder never
    // creates a model on it. On false, model_, window_ and router_ stay null and exitStatus_ is
    // set.
    if (persist && !claimDataFolder(savingProblem))
        return;
    model_ = dataFolder_ ? std::make_unique<AppModel>(persist, *dataFolder_) : std::make_unique<AppModel>(persist);
    // A folder that cannot be locked still gives a working application: only saving is blocked,
    // with the reason handed to the model.
    if (savingProblem)
        model_->blockSaving(*savingProblem);

    if (has(arguments_, shortcuts))
        model_->setShortcutsVisible(true);
    followPageSwitches(arguments_);

    window_ = std::make_unique<QMainWindow>();
    window_->setWindowTitle(QStringLiteral("KX\u201357 \u00B7 Scientific Studio"));
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, QColor(245, 243, 237));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    window_->setCentralWidget(new WorkspaceView(*model_));
    // The menu bar lives in the window here, above the content: it is built
    // before the window is sized and shown, so the content gets its full size
    // in the first layout and the first paint.
    installMenu();
    // The constants measure the content alone. With a menu bar 24 pixels high, the minimum height
    // of 760 becomes 784 and the starting height of 900 becomes 924.
    window_->setMinimumSize(windowSizeFor({minimumWidth, minimumHeight}));
    window_->resize(windowSizeFor({windowWidth, windowHeight}));
    window_->installEventFilter(this);
    if (QScreen* screen = window_->screen()) {
        // Centred in the space that panels and docks leave free: a window 1200 wide on 1920
        // available pixels starts at x = 360.
        QRect frame(QPoint(0, 0), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    // Until the user picks a control the keyboard is the calculator's: left to
    // itself, the toolkit would focus the first button of the tab chain on
    // activation (and paint it again for that).
    window_->setFocus(Qt::ActiveWindowFocusReason);
    window_->show();
    window_->raise();
    // The dialogs take the window as their parent, so the model can get its panels only once the
    // window exists.
    model_->setFilePanels(std::make_unique<FileDialogPanels>(window_.get()));

    router_ = std::make_unique<KeyboardRouter>(*model_);

    window_->activateWindow();

    // Any change restarts the countdown; the step runs after 1.5 quiet seconds.
    autosaveSubscription_ = connect(model_.get(), &AppModel::changed, &autosave_, qOverload<>(&QTimer::start));
    // Every assignment counts, also of the value the field already had; the
    // value taken now is applied on the next turn of the run loop.
    studioSizeSubscription_ = connect(model_.get(), &AppModel::studioVisibleChanged, this, [this] {
        // The value is read now and travels with the queued call. Two quick toggles therefore give
        // two calls with their own values, instead of two that both read the last one.
        const bool visible = model_->studioVisible();
        QMetaObject::invokeMethod(this, [this, visible] { studioSizeChanged(visible); }, Qt::QueuedConnection);
    });

    // One branch at most is taken, in this order. The timers fire only when the event loop runs,
    // which is after start() has returned. A screenshot asked for together with a smoke test is
    // not lost: endPassedSmokeTest() looks for it again.
    if (has(arguments_, basicSmokeTest))
        QTimer::singleShot(0, this, &ApplicationDelegate::basicSmoke);
    else if (has(arguments_, scienceSmokeTest))
        QTimer::singleShot(0, this, &ApplicationDelegate::scienceSmoke);
    else if (auto path = screenshotPath())
        QTimer::singleShot(screenshotDelayMs, this, [this, path = *path] { capture(path); });
}

bool ApplicationDelegate::claimDataFolder(std::optional<std::string>& savingProblem)
{
    const std::filesystem::path folder = dataFolder_ ? *dataFolder_ : AppModel::defaultDataFolder();
    if (folder.empty())
        return true; // the model says there is no place to save
    instance_ = std::make_unique<SingleInstance>(folder);
    QStringList rest;
    // Counting from 1 leaves out the program path, so only the switches are handed to the running
    // instance.
    for (std::size_t i = 1; i < arguments_.size(); ++i)
        rest << QString::fromStdString(arguments_[i]);
    switch (instance_->claim(rest)) {
    case SingleInstance::Claim::owner:
        // The strings are converted back so that a later launch goes through the same
        // followPageSwitches() as the first one.
        connect(instance_.get(), &SingleInstance::launchedAgain, this, [this](const QStringList& arguments) {
            std::vector<std::string> list;
            for (const QString& argument : arguments)
                list.push_back(argument.toStdString());
            launchedAgain(list);
        });
        return true;
    case SingleInstance::Claim::handedOver:
        // With a status set and no alert, main() returns this status without entering the event
        // loop.
        exitStatus_ = 0;
        return false;
    case SingleInstance::Claim::unreachable:
        // Said on the terminal too: a start without a desktop still learns why.
        std::fprintf(stderr, "KX57: %s\n", qPrintable(instance_->problem()));
        exitStatus_ = 1;
        // The alert is shown without blocking, so start() returns and main() enters the event loop
        // because alerting() is true. Closing the box then quits, and status 1 is returned.
        alert_ = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("KX57 is already open"),
                                               instance_->problem(), QMessageBox::Ok);
        connect(alert_.get(), &QMessageBox::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        alert_->show();
        return false;
    case SingleInstance::Claim::unlockable:
        std::fprintf(stderr, "KX57: %s\n", qPrintable(instance_->problem()));
        // Not a reason to stop: the text goes back to start(), which builds the model and blocks
        // its saving.
        savingProblem = instance_->problem().toStdString();
        return true;
    }
    return true;
}

void ApplicationDelegate::followPageSwitches(const std::vector<std::string>& arguments)
{
    using namespace CommandLine;
    // Uses model_ unchecked, so callers must have one: start() has just created it and
    // launchedAgain() tests for it. With both switches given, openPrograms() runs last.
    if (has(arguments, graph)) {
        model_->setStudioTab(StudioTab::graph);
        model_->setPage(LCDPage::graph);
    }
    if (has(arguments, basic))
        model_->openPrograms();
}

void ApplicationDelegate::launchedAgain(const std::vector<std::string>& arguments)
{
    // The connection is made while the folder is being claimed, before model and window are built.
    if (!model_ || !window_)
        return;
    followPageSwitches(arguments);
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ApplicationDelegate::saveIfChanged()
{
    if (!model_ || !model_->persistEnabled())
        return;
    std::string encoding;
    try {
        // The encoding serves only for the comparison below; save() is called without it.
        encoding = WorkspaceStore::compactEncoding(model_->snapshot());
    } catch (const std::exception&) {
        // lastSnapshot_ keeps its old value here, so the next change tries again.
        return;
    }
    // An empty optional equals no string, so the first step always goes on to save.
    if (lastSnapshot_ == encoding)
        return;
    // Remembered before the save, so a failing save is not retried until the
    // content changes again.
    lastSnapshot_ = std::move(encoding);
    model_->save();
}

QSize ApplicationDelegate::windowSizeFor(QSize content) const
{
    // Before installMenu() there is no menu widget and the content size is returned unchanged. The
    // size hint is used because the bar has no laid-out height before the window is first shown.
    const QWidget* menu = window_ ? window_->menuWidget() : nullptr;
    return menu ? content + QSize(0, menu->sizeHint().height()) : content;
}

void ApplicationDelegate::studioSizeChanged(bool visible)
{
    if (!window_)
        return;
    // A resize under way counts as done: the new one sets out from where the
    // window is, towards a width reckoned from where it was going.
    const int from = window_->width();
    int current = from;
    if (windowResize_) {
        // Taking the target instead of the present width makes the result independent of how far
        // the animation got. If the studio is hidden at 1500 and shown again while the window
        // passes 1300, current is 442 and the window ends at 1200, not 1300.
        current = windowResize_->endValue().toInt();
        windowResize_->stop();
    }
    // Showing the studio never narrows a window that is already wider than 1200; hiding it always
    // aims for 442.
    const int to = visible ? std::max(current, windowWidth) : calculatorOnlyWidth;
    const int height = window_->height();
    const int minimumHeightHere = windowSizeFor({0, minimumHeight}).height();
    // Opening from 442, the minimum width is min(1080, 442) = 442 during the resize and 1080 after
    // it. Closing from 1200, it drops to 442 at once, as the window could not shrink past 1080
    // otherwise.
    const int finalMinimum = visible ? minimumWidth : calculatorOnlyWidth;
    // A larger minimum would snap the window to it at once: it is raised
    // when the resize is done.
    window_->setMinimumSize(std::min(finalMinimum, from), minimumHeightHere);
    // There is no movement to show, so the final minimum and size are set directly.
    if (from == to || !window_->isVisible()) {
        window_->setMinimumSize(finalMinimum, minimumHeightHere);
        window_->resize(to, height);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(WorkspaceView::studioTransitionMs);
    animation->setEasingCurve(WorkspaceView::studioTransitionCurve());
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The animation is a child of this object and can outlive the window in the destructor. Naming
    // the window as the connections' context cuts them when it is destroyed, so the captured
    // pointer is not used after that.
    QMainWindow* window = window_.get();
    connect(animation, &QVariantAnimation::valueChanged, window,
            [window](const QVariant& width) { window->resize(width.toInt(), window->height()); });
    connect(animation, &QVariantAnimation::finished, window, [window, finalMinimum, minimumHeightHere] {
        window->setMinimumSize(finalMinimum, minimumHeightHere);
    });
    // The animation deletes itself once stopped, and the QPointer then turns null by itself.
    windowResize_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QVariantAnimation* ApplicationDelegate::windowResize() const
{
    // That deletion is deferred, so the pointer can still be set for a moment after the end; the
    // state test hides a stopped animation from callers.
    return windowResize_ && windowResize_->state() != QAbstractAnimation::Stopped ? windowResize_.data() : nullptr;
}

void ApplicationDelegate::prepareToQuit()
{
    // The order matters: the timer stops because a final save follows anyway, and the program is
    // stopped before that save so that it no longer runs while the workspace is written. This also
    // runs after the alert of a refused start closes, when there is neither model nor router.
    autosave_.stop();
    if (model_)
        model_->stopProgram();
    if (model_)
        model_->save();
    if (model_)
        model_->python().interrupt();
    if (router_)
        router_->stop();
}

void ApplicationDelegate::windowDeactivated()
{
    if (model_)
        model_->setShortcutsVisible(false);
}

bool ApplicationDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_.get() && event->type() == QEvent::WindowDeactivate)
        windowDeactivated();
    // The deactivation is only observed; the event still goes on to the window.
    return QObject::eventFilter(watched, event);
}

void ApplicationDelegate::installMenu()
{
    if (window_)
        MainMenu::install(*window_, {.about = [this] { about(); },
                                     .openNotebook = [this] { openNotebook(); },
                                     .saveNotebook = [this] { saveNotebook(); },
                                     .openProgram = [this] { openProgram(); },
                                     .saveProgram = [this] { saveProgram(); }});
}

void ApplicationDelegate::about() { MainMenu::showAbout(window_.get()); }

void ApplicationDelegate::openNotebook()
{
    if (model_)
        model_->importNotebook();
}

void ApplicationDelegate::saveNotebook()
{
    if (model_)
        model_->exportNotebook();
}

void ApplicationDelegate::openProgram()
{
    if (model_)
        model_->importProgram();
}

void ApplicationDelegate::saveProgram()
{
    if (model_)
        model_->exportProgram();
}

std::optional<std::string> ApplicationDelegate::screenshotPath() const
{
    return CommandLine::screenshotPath(arguments_);
}

void ApplicationDelegate::capture(const std::string& path)
{
    WindowCapture::captureAndQuit(window_ ? window_->centralWidget() : nullptr, path);
}

void ApplicationDelegate::basicSmoke()
{
    if (!model_)
        return;
    const SmokeReport::Results results = BasicSmokeTest::run(*model_);
    SmokeReport::finish(results, BasicSmokeTest::title, BasicSmokeTest::diagnostic(*model_));
    // Reached only after a passed run, since finish() ends the process when a check failed.
    endPassedSmokeTest();
}

void ApplicationDelegate::scienceSmoke()
{
    if (!model_)
        return;
    const SmokeReport::Results results = ScienceSmokeTest::run(*model_);
    // This has to come before finish(), which does not return after a failure.
    if (!SmokeReport::passed(results))
        model_->python().interrupt(); // no kernel outlives the failed run
    SmokeReport::finish(results, ScienceSmokeTest::title, ScienceSmokeTest::diagnostic(*model_));
    endPassedSmokeTest();
}

void ApplicationDelegate::endPassedSmokeTest()
{
    if (auto path = screenshotPath()) {
        // The delay gives the window time to paint what the test left behind. Returning here keeps
        // quit() from overtaking the capture.
        QTimer::singleShot(300, this, [this, path = *path] { capture(path); });
        return;
    }
    QCoreApplication::quit();
}

} // namespace kx57
