#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class QMessageBox;
class QVariantAnimation;

namespace kx57 {

class AppModel;
class KeyboardRouter;
class SingleInstance;

// Owns everything that lives as long as the application: the model, the one
// window around the root view, the keyboard router, the autosave and the
// window's studio sizing. The process entry calls the application's moments
// (launch, quit) on it; everything runs on the main thread.
class ApplicationDelegate : public QObject {
    Q_OBJECT

public:
    // The whole command line, the program path first.
    explicit ApplicationDelegate(std::vector<std::string> arguments, QObject* parent = nullptr);
    ~ApplicationDelegate() override;

    // Where a persisted model keeps its workspace; the user's data folder by
    // default (tests give another). Takes effect at launch.
    void setDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }

    static constexpr int autosaveDelayMs = 1500;
    static constexpr int screenshotDelayMs = 1000;
    // Sizes of the window's content, the menu bar not counted.
    static constexpr int windowWidth = 1200;
    static constexpr int windowHeight = 900;
    static constexpr int minimumWidth = 1080;
    static constexpr int minimumHeight = 760;
    static constexpr int calculatorOnlyWidth = 442;

    // Builds the model and the window and shows it; the autosave starts.
    // A persisted start first claims the data folder: when another instance
    // owns it, this one hands its command line over (or says why it cannot)
    // and builds nothing; exitStatus() then tells how the process ends.
    void start();
    const std::optional<int>& exitStatus() const { return exitStatus_; }
    // The alert of a start that cannot hand over: the process ends when it closes.
    bool alerting() const { return alert_ != nullptr; }
    // Another launch on this data folder: the window comes forward and
    // follows its "--graph" and "--basic".
    void launchedAgain(const std::vector<std::string>& arguments);
    bool quitsWhenLastWindowCloses() const { return true; }
    // Before the process ends: stops a program, saves, interrupts Python.
    void prepareToQuit();
    // The window lost the keyboard: the shortcut badges go.
    void windowDeactivated();

    QMainWindow* window() const { return window_.get(); }
    AppModel* model() const { return model_.get(); }
    KeyboardRouter* router() const { return router_.get(); }
    const std::optional<std::string>& lastSnapshot() const { return lastSnapshot_; }

    // Menu.
    void installMenu();
    void about();
    void openNotebook();
    void saveNotebook();
    void openProgram();
    void saveProgram();

    // Screenshot: writes the window's content as PNG and ends the process.
    std::optional<std::string> screenshotPath() const;
    void capture(const std::string& path);

    // The integration smoke tests; each ends the process.
    void basicSmoke();
    void scienceSmoke();

    // The autosave step: saves only when the saved fields' compact encoding
    // differs from the one last handed to the model's save.
    void saveIfChanged();
    // The window follows the studio being shown or hidden, in a short
    // animated resize.
    void studioSizeChanged(bool visible);
    // The window's resize under way, none when it stands still.
    QVariantAnimation* windowResize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a smoke test passed: the screenshot when one was asked for,
    // otherwise quit.
    void endPassedSmokeTest();
    // The window's size for a content of the given size: the menu bar is
    // added on top.
    QSize windowSizeFor(QSize content) const;

    // "--graph" and "--basic", at launch and when launched again.
    void followPageSwitches(const std::vector<std::string>& arguments);
    // False when another instance owns the data folder: nothing is built.
    bool claimDataFolder(std::optional<std::string>& savingProblem);

    std::vector<std::string> arguments_;
    std::optional<std::filesystem::path> dataFolder_;
    std::unique_ptr<SingleInstance> instance_;
    std::optional<int> exitStatus_;
    std::unique_ptr<QMessageBox> alert_;

    // Declared so that the router and the window go before the model.
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<KeyboardRouter> router_;
    QTimer autosave_;
    QPointer<QVariantAnimation> windowResize_;
    QMetaObject::Connection autosaveSubscription_;
    QMetaObject::Connection studioSizeSubscription_;
    std::optional<std::string> lastSnapshot_;
};

} // namespace kx57
