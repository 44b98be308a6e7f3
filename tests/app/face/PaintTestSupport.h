#pragma once

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QObject>

#include <map>

namespace kx57::testing {

// Counts the paint events each widget receives.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    std::map<QObject*, int> paints;
    int of(QObject* widget) const
    {
        const auto found = paints.find(widget);
        return found == paints.end() ? 0 : found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

// The window as it stands on the screen after a repaint of all of it.
inline QImage onScreen(QWidget& window)
{
    window.repaint();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace kx57::testing
