#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace kx57 {

// One piece of text the calculator screen draws: its lines as laid out, where,
// how, and what a click on it does (none for plain text). The screen views
// build lists of these from the model, paint them and hit-test clicks on them.
struct LCDText {
    QString text;      // as given
    QStringList lines; // as shown: wrapped, cut or elided
    QFont font;
    QRectF rect;       // pixels, in the view
    double opacity = 1;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor background = Qt::transparent;
    QColor color;      // invalid: the screen's ink
    double margin = 0; // around the text, inside rect (buttons)
    std::function<void()> action;

    // Lines of `text` wrapped into `width`, at most `maxLines` (the last one
    // elided when more would be needed); each '\n' starts a new line.
    static QStringList wrap(const QString& text, const QFont& font, double width, int maxLines);
    // One line, elided at the end when wider than `width`.
    static QString elided(const QString& text, const QFont& font, double width);
    static double lineHeight(const QFont& font);

    void paint(QPainter& painter, const QColor& ink) const;
};

} // namespace kx57
