#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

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

// Lays pieces of text out top to bottom in a column, like a vertical stack with
// leading alignment.
class LCDColumn {
public:
    LCDColumn(std::vector<LCDText>& out, double left, double top, double width, double spacing)
        : out_(out), left_(left), y_(top), width_(width), spacing_(spacing)
    {
    }

    // A text of at most `maxLines` lines (0: unlimited); `fullWidth` stretches
    // its rect across the column (for right alignment and whole-row buttons).
    LCDText& add(const QString& text, const QFont& font, int maxLines = 1, bool fullWidth = false,
                 double margin = 0);
    // Extra room before the next child.
    void skip(double pixels) { y_ += pixels; }
    // Starts a horizontal row of the given height at the current position.
    double beginRow(double height);

    double y() const { return y_; }
    double left() const { return left_; }
    double width() const { return width_; }

private:
    void gap();

    std::vector<LCDText>& out_;
    double left_, y_, width_, spacing_;
    bool first_ = true;
};

} // namespace kx57
