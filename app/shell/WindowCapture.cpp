/*
 * Renders a widget to a PNG file and turns the outcome into a printed line and a process status.
 * write settles the layout, grabs the pixels, encodes them in memory and only then opens the file,
 * so a failed grab or encoding leaves an existing file untouched.
 */
#include "app/shell/WindowCapture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace kx57::WindowCapture {

namespace {

void applyPendingLayout(QWidget* view)
{
    // Layout requests normally wait for the event loop; delivering them now and activating the
    // nested layouts gives the widgets their sizes before the grab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (view->layout())
        view->layout()->activate();
    for (QLayout* layout : view->findChildren<QLayout*>())
        layout->activate();
}

void printLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

std::string write(QWidget* view, const std::string& path)
{
    if (!view)
        return "Screenshot failed: no view";
    applyPendingLayout(view);
    const QPixmap pixmap = view->grab();
    if (pixmap.isNull())
        return "Screenshot failed: bitmap allocation";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, "PNG") || png.isEmpty())
        return "Screenshot failed: PNG encoding";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "Screenshot failed: " + file.errorString().toStdString();
    // Writes are buffered, so an error such as a full disk may show only at the flush.
    if (file.write(png) != png.size() || !file.flush()) {
        // Copied first, because closing the file clears the error text.
        const std::string reason = file.errorString().toStdString();
        file.close();
        return "Screenshot failed: " + reason;
    }
    file.close();
    return {};
}

void captureAndQuit(QWidget* view, const std::string& path)
{
    const std::string failure = write(view, path);
    if (!failure.empty()) {
        printLine(failure);
        std::exit(1);
    }
    printLine("Screenshot saved: " + path);
    QCoreApplication::quit();
}

} // namespace kx57::WindowCapture
