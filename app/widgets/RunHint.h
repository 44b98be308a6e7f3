#pragma once

#include <QColor>
#include <QLabel>

namespace kx57 {

// The "⇧↩" hint beside a Run button (Shift-Return runs). Both signs are drawn
// by the symbol painter as tall as a line of the hint's 11-pixel text, so they
// show whatever fonts the system has; the label reads the two characters to
// assistive tools.
class RunHint : public QLabel {
    Q_OBJECT

public:
    explicit RunHint(const QColor& colour, QWidget* parent = nullptr);

    static QString text() { return QStringLiteral("\u21E7\u21A9"); }
};

} // namespace kx57
