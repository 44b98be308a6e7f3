/*
 * Turns one flag, prominent or plain, into colours, a style sheet and press feedback for a button.
 * The static button function builds a push button and passes it through apply, which can also
 * dress an existing button. The dimming while held comes from an opacity effect owned by the
 * button, not from the style sheet.
 */
#include "app/widgets/StudioButtonStyle.h"

#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "app/style/Symbols.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPushButton>

namespace kx57 {

namespace {

// Writes the alpha as a fraction with three decimals: white at 0.7 gives "rgba(255, 255, 255,
// 0.700)".
QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace

QColor StudioButtonStyle::foreground() const { return prominent ? QColor(Qt::white) : Palette::ink(); }

QColor StudioButtonStyle::background() const
{
    return prominent ? Palette::orange() : Palette::withOpacity(Qt::white, 0.7);
}

QColor StudioButtonStyle::border() const { return prominent ? QColor(Qt::transparent) : Palette::line(); }

QString StudioButtonStyle::styleSheet() const
{
    // The border lies inside the padding box, so the button's outer size is
    // label plus 12 by 8 pixels.
    return QStringLiteral("QAbstractButton { color: %1; background-color: %2; border: 1px solid %3; "
                          "border-radius: 7px; padding: 7px 11px; }"
                          "QAbstractButton:disabled { color: %4; }"
                          "QAbstractButton::menu-indicator { image: none; width: 0px; }")
        .arg(css(foreground()), css(background()), css(border()), css(Palette::withOpacity(foreground(), 0.45)));
}

void StudioButtonStyle::apply(QAbstractButton* button) const
{
    button->setFont(Fonts::system(12, QFont::Medium));
    button->setStyleSheet(styleSheet());
    button->setCursor(Qt::PointingHandCursor);
    Styling::takeNoFocusFromClicks(button);
    // A button that already carries an opacity effect keeps it, so applying a style again changes
    // the look without connecting the signals twice.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(button);
        effect->setOpacity(1);
        // An opacity of 1 still renders through a pixmap; keep it off until pressed.
        effect->setEnabled(false);
        button->setGraphicsEffect(effect);
        // With the effect as context, the connection ends when the effect is destroyed, and the
        // captured pointer is not used after that.
        QObject::connect(button, &QAbstractButton::pressed, effect, [effect] {
            effect->setOpacity(pressedOpacity);
            effect->setEnabled(true);
        });
        QObject::connect(button, &QAbstractButton::released, effect, [effect] {
            effect->setOpacity(1);
            effect->setEnabled(false);
        });
    }
}

QPushButton* StudioButtonStyle::button(const QString& title, bool prominent, QWidget* parent, const char* symbol)
{
    auto* result = new QPushButton(Styling::literalTitle(title), parent);
    const StudioButtonStyle style(prominent);
    style.apply(result);
    if (symbol) {
        // The icon is drawn once in this style's foreground; applying another style later does not
        // recolour it.
        result->setIcon(Symbols::icon(symbol, 12, style.foreground()));
        result->setIconSize(QSize(12, 12));
    }
    return result;
}

} // namespace kx57
