#pragma once

#include <QWidget>

class QToolButton;

namespace kx57 {

class AppModel;
class CalculatorView;

// The window's calculator column: a header with the studio toggle, the face
// scaled to fit and centred, casting its shadow, and a footer. It stands still
// while the studio beside it is resized or repainted, so it is painted from
// one picture while nothing in it changes.
class CalculatorColumn : public QWidget {
public:
    explicit CalculatorColumn(AppModel& model, QWidget* parent = nullptr);

    CalculatorView* face() const { return face_; }
    QToolButton* studioToggle() const { return toggle_; }

    // The scale of the face for a face area of the given size.
    static double faceScale(double width, double height);

private:
    CalculatorView* face_ = nullptr;
    QToolButton* toggle_ = nullptr;
};

} // namespace kx57
