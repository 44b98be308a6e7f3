/*
 * Hands out the shared colours as references to function-local statics, so a caller may keep a
 * reference but must copy before changing one, as withOpacity() does.
 */
#include "app/style/Palette.h"

namespace kx57::Palette {

const QColor& paper()
{
    static const QColor color(245, 243, 237);
    return color;
}

const QColor& ink()
{
    static const QColor color(40, 45, 44);
    return color;
}

const QColor& muted()
{
    static const QColor color(133, 135, 128);
    return color;
}

const QColor& orange()
{
    static const QColor color(201, 94, 54);
    return color;
}

const QColor& line()
{
    static const QColor color(221, 220, 211);
    return color;
}

const QColor& lcd()
{
    static const QColor color(181, 194, 157);
    return color;
}

const QColor& lcdInk()
{
    static const QColor color(39, 56, 43);
    return color;
}

const std::array<QColor, 6>& curves()
{
    // The last two are the desktop's standard blue and pink.
    static const std::array<QColor, 6> colors{QColor(201, 94, 54), QColor(55, 126, 120), QColor(130, 112, 160),
                                              QColor(188, 143, 55), QColor(0, 122, 255),  QColor(255, 45, 85)};
    return colors;
}

const QColor& curve(std::int64_t colorIndex)
{
    // The count is made signed so that the remainder of a negative index stays negative instead of
    // being converted to a huge unsigned value.
    const auto count = static_cast<std::int64_t>(curves().size());
    // The remainder takes the sign of the index: 8 gives 2, while -1 gives -1 and becomes 5 after
    // adding 6.
    std::int64_t index = colorIndex % count;
    if (index < 0)
        index += count;
    return curves()[static_cast<std::size_t>(index)];
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

} // namespace kx57::Palette
