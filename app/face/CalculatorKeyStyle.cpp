/*
 * Chooses a key's colours from its id and paints the cap in layers: shadow, body, border, then
 * label. paint() takes its colours from base() and ink() and raises both by the same amount while
 * the key is active, and the painter's state is restored at the end. The label's font comes from
 * the caller, who can get a size for it from fontSize().
 */
#include "app/face/CalculatorKeyStyle.h"

#include "app/model/EntryText.h"
#include "app/style/Palette.h"
#include "base/IndexedText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <string>

namespace kx57 {

namespace {

// The number keys, the decimal point and (−) have light caps.
bool lightCap(KeyId id)
{
    return digit(id) || id == KeyId::decimalPoint || id == KeyId::negate;
}

} // namespace

QColor CalculatorKeyStyle::base() const
{
    switch (key.keyId) {
    case KeyId::second: return QColor(205, 180, 88);
    case KeyId::alpha: return QColor(112, 143, 123);
    case KeyId::enter: return QColor(113, 129, 141);
    default: return lightCap(key.keyId) ? QColor(218, 221, 216) : QColor(66, 73, 78);
    }
}

bool CalculatorKeyStyle::light() const
{
    return lightCap(key.keyId) || key.keyId == KeyId::second || key.keyId == KeyId::alpha;
}

QColor CalculatorKeyStyle::ink() const
{
    return light() ? QColor(37, 45, 48) : Palette::withOpacity(Qt::white, 0.94);
}

QColor CalculatorKeyStyle::brightened(const QColor& color, double amount)
{
    // Clamped because a light channel can pass 1: 0.95 raised by 0.12 stays at 1. Alpha is left as
    // it was.
    auto lift = [amount](float channel) { return std::clamp(channel + float(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(lift(color.redF()), lift(color.greenF()), lift(color.blueF()), color.alphaF());
}

void CalculatorKeyStyle::paint(QPainter& painter, const QRectF& cap, bool pressed, const QString& label,
                               const QFont& font, double minimumScale) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape = cap.translated(0, pressed ? pressedDrop : 0);
    const double lift = active ? activeBrightness : 0;

    // Shadow with a one-pixel blur: a soft rim around a firmer core.
    const QPointF offset(0, pressed ? 0 : 3);
    const double shadowOpacity = pressed ? 0.10 : 0.60;
    // Each pass takes a share of the opacity. For a raised key, the rim grown by one pixel gets
    // 0.60 × 0.35 = 0.21 and the core 0.39 on top of it.
    for (const auto& [grow, share] : {std::pair{1.0, 0.35}, std::pair{0.0, 0.65}}) {
        QPainterPath shadow;
        shadow.addRoundedRect(shape.translated(offset).adjusted(-grow, -grow, grow, grow), cornerRadius + grow,
                              cornerRadius + grow);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, float(shadowOpacity * share)));
    }

    QPainterPath body;
    body.addRoundedRect(shape, cornerRadius, cornerRadius);
    const QColor top = brightened(base(), lift);
    QLinearGradient gradient(shape.topLeft(), shape.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, Palette::withOpacity(top, 0.86));
    painter.fillPath(body, gradient);

    QPainterPath border;
    // Inset by half the pen's width, so that the one-pixel stroke stays inside the cap's edge; the
    // radius shrinks by the same half.
    border.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.strokePath(border, QPen(Palette::withOpacity(Qt::white, active ? 0.65 : 0.15), 1));

    // The title on one line, shrunk to fit the cap's width.
    QFont fitted = font;
    const double available = shape.width() - 4;
    const double natural = QFontMetricsF(font).horizontalAdvance(label);
    if (natural > available && natural > 0) {
        // With 57.6 available, a label 64 wide gives 0.9, and a 12-pixel font becomes int(10.8) =
        // 10. One 96 wide would need 0.6 but stops at the default minimum of 0.8, so it still
        // overruns. The font must have its size set in pixels, since pixelSize() is -1 otherwise.
        const double factor = std::max(minimumScale, available / natural);
        fitted.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
    }
    painter.setFont(fitted);
    painter.setPen(brightened(ink(), lift));
    painter.drawText(shape, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

bool CalculatorKeyStyle::isWholeNumber(const QString& title)
{
    return wholeInteger(title.toStdString()).has_value();
}

double CalculatorKeyStyle::fontSize(const QString& title, bool small)
{
    const std::string text = title.toStdString();
    // Length is tested first, so a five-digit number gets 9 and not 17. Characters are counted,
    // not bytes: "x⁻¹" is 3 characters in 6 bytes.
    if (IndexedText(text).size() > 4)
        return 9;
    if (isWholeNumber(title))
        return 17;
    return small ? 10 : 12;
}

} // namespace kx57
