#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kx57 {

class AppModel;

// The calculator face: brand strip, the screen in its bezel, the graph keys,
// the editing keys beside the direction pad, the key grid and the shortcut
// hint, 390 points wide. Every key presses the model's key; the face keeps no
// state and redraws from the model.
class CalculatorView : public QWidget {
    Q_OBJECT

public:
    explicit CalculatorView(AppModel& model, QWidget* parent = nullptr);

    static constexpr double faceWidth = 390;
    // The height the root view assumes when it scales the face.
    static constexpr double nominalHeight = 895;

    // Key-cap font size in points for a title on a small or normal key.
    static double fontSize(const QString& title, bool small);
    // Whether a title reads as a whole decimal integer (optional sign, ASCII
    // digits, within the 64-bit range): the digit keys.
    static bool isWholeNumber(const QString& title);

    QSize sizeHint() const override;

private:
    QPointer<AppModel> model_;
};

} // namespace kx57
