/*
 * Builds a QFont from a pixel size, weight and design, each design naming a DejaVu family plus a
 * style hint that steers Qt to a similar face if that family is missing.
 */
#include "app/style/Fonts.h"

#include <cmath>

namespace kx57::Fonts {

QFont font(double size, QFont::Weight weight, Design design)
{
    QFont result;
    switch (design) {
    case Design::standard:
    case Design::rounded: // no rounded face on the desktop: the sans stands in
        result = QFont(QStringLiteral("DejaVu Sans"));
        result.setStyleHint(QFont::SansSerif);
        break;
    case Design::monospaced:
        result = QFont(QStringLiteral("DejaVu Sans Mono"));
        result.setStyleHint(QFont::Monospace);
        result.setFixedPitch(true);
        break;
    case Design::serif:
        result = QFont(QStringLiteral("DejaVu Serif"));
        result.setStyleHint(QFont::Serif);
        break;
    }
    // Qt accepts pixel sizes above 0, so 0.3, which rounds to 0, becomes 1; 12.5 rounds to 13.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    result.setWeight(weight);
    return result;
}

QFont tracked(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace kx57::Fonts
