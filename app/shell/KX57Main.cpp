#include "app/shell/KX57Main.h"

#include "app/model/AppModel.h"
#include "app/paint/PoolThread.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/CommandLine.h"
#include "app/shell/QuitSignals.h"
#include "app/shell/SmokeReport.h"
#include "app/shell/UIModelSmokeTest.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>

#include <fontconfig/fontconfig.h>

#include <string>
#include <thread>
#include <vector>

namespace kx57::KX57Main {


void runSmokeTests()
{
    AppModel model(false);
    const SmokeReport::Results results = UIModelSmokeTest::run(model);
    SmokeReport::finish(results, UIModelSmokeTest::title, std::nullopt);
}

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    const bool smokeTest = CommandLine::has(arguments, CommandLine::smokeTest);
    // This test never shows a window, so it needs no display.
    if (smokeTest && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The smoke test has no event loop to quit; a signal ends it as usual.
    if (!smokeTest)
        QuitSignals::install();

    // Reading the font configuration takes a good part of the way to the
    // first painted window and needs nothing of the toolkit: it runs beside
    // the toolkit's connection to the display, and the first text measured
    // finds it done.
    std::thread fontConfiguration([] { FcInit(); });
    // The raster painter shares out every fill about a hundred lines tall over
    // the global thread pool, one job per 64 lines, and waits for them.
    limitPaintingThreads();
    QApplication application(argc, argv);
    fontConfiguration.join();
    QApplication::setApplicationName(QStringLiteral("KX57"));

    if (smokeTest) {
        runSmokeTests();
        return 0;
    }

    // The window's menu bar asks the style for an icon read from a file,
    // which loads every image format plug-in: they are loaded beside the
    // building of the window instead (the loader is shared and locked). A
    // joining thread, so that a failure on the way still ends cleanly.
    std::jthread imageFormats([] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing).format();
    });
    QuitSignals::quitOnSignal(application);
    ApplicationDelegate delegate(arguments);
    QApplication::setQuitOnLastWindowClosed(delegate.quitsWhenLastWindowCloses());
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &ApplicationDelegate::prepareToQuit);
    delegate.start();
    imageFormats.join();
    // Another instance owns the workspace: this one ends without a save,
    // at once or once its alert is closed.
    if (delegate.exitStatus() && !delegate.alerting())
        return *delegate.exitStatus();
    QApplication::exec();
    return delegate.exitStatus().value_or(0);
}

} // namespace kx57::KX57Main
