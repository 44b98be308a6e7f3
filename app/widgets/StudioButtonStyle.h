#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace kx57 {

// The look of an ordinary studio button: prominent (white on the accent, the one
// main action of a panel) or plain (ink on translucent white with a hairline
// border). 12 pt medium, padded 12 by 8, rounded 7, dimmed to 70 % while held.
class StudioButtonStyle {
public:
    explicit StudioButtonStyle(bool prominent) : prominent(prominent) {}

    bool prominent;

    // Gives the button this look. A font set on the label itself afterwards wins.
    void apply(QAbstractButton* button) const;
    // The colour of the label's text and symbols.
    QColor foreground() const;
    QColor background() const;
    QColor border() const;
    QString styleSheet() const;

    // A push button in this look, with an optional leading symbol (Symbols.h).
    // The title is shown exactly as given; a click gives it no keyboard focus.
    static QPushButton* button(const QString& title, bool prominent, QWidget* parent = nullptr,
                               const char* symbol = nullptr);

    static constexpr double pressedOpacity = 0.7;
};

} // namespace kx57
