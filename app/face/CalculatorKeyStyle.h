#pragma once

#include "app/model/CalculatorKey.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kx57 {

// The look of a calculator key: coloured by its class (gold 2nd, green ALPHA,
// slate ENTER, light number keys, dark function keys), lit while its layer is
// armed, sinking while held.
class CalculatorKeyStyle {
public:
    CalculatorKeyStyle(CalculatorKey key, bool active) : key(std::move(key)), active(active) {}

    CalculatorKey key; // its identity picks the colours
    bool active;

    // The cap colour.
    QColor base() const;
    // True when the key is drawn with dark ink.
    bool light() const;
    // The label's colour.
    QColor ink() const;

    static constexpr double cornerRadius = 7;
    static constexpr double pressedDrop = 2;
    static constexpr double activeBrightness = 0.12;

    // Draws the key into `cap` (pixels): shadow, gradient cap, border, then the
    // label in the ink colour, shrunk down to `minimumScale` of its font when
    // it does not fit.
    void paint(QPainter& painter, const QRectF& cap, bool pressed, const QString& label, const QFont& font,
               double minimumScale = 0.8) const;

    // Key-cap font size for a title on a small or normal key.
    static double fontSize(const QString& title, bool small);
    // Whether a title reads as a whole decimal integer (optional sign, ASCII
    // digits, within the 64-bit range): the digit keys.
    static bool isWholeNumber(const QString& title);

    // Raises each channel by `amount` (0 to 1), as a brightness lift does.
    static QColor brightened(const QColor& color, double amount);
};

} // namespace kx57
