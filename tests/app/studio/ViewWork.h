#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <string>

namespace kx57::testing {

// Counts the work that widgets inside one root do: restyling, relayout and
// painting, as the events that carry it.
class ViewWork : public QObject {
public:
    explicit ViewWork(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
    ~ViewWork() override { qApp->removeEventFilter(this); }

    // Runs what is posted (layouts, updates, paints, deferred deletes) to its end.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Lets the root finish what its start left pending (until it has been
    // quiet for a while), then counts from zero.
    void start()
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer quiet;
        quiet.start();
        int seen = total();
        while (quiet.elapsed() < 50 && clock.elapsed() < 3000) {
            settle();
            if (total() != seen) {
                seen = total();
                quiet.restart();
            }
        }
        styles = layouts = paints = 0;
        seen_.clear();
    }
    int total() const { return styles + layouts + paints; }
    // Which widgets did it, for a failure message.
    const std::string& seen() const { return seen_; }

    int styles = 0;
    int layouts = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::StyleChange && type != QEvent::LayoutRequest && type != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!root_ || !widget || (widget != root_ && !root_->isAncestorOf(widget)))
            return false;
        (type == QEvent::StyleChange ? styles : type == QEvent::LayoutRequest ? layouts : paints) += 1;
        seen_ += std::string(type == QEvent::StyleChange ? "style " : type == QEvent::LayoutRequest ? "layout " : "paint ") +
                 widget->metaObject()->className() + " " + widget->objectName().toStdString() + "; ";
        return false;
    }

private:
    QPointer<QWidget> root_;
    std::string seen_;
};

} // namespace kx57::testing
