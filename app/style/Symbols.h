#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <string_view>
#include <vector>

class QPainter;

// Our own small icon painter: each symbol name the window uses, drawn as a
// simple vector glyph in one colour. Sizes are given like a font size in pixels;
// a symbol's box is that tall and as wide as its shape needs.
namespace kx57::Symbols {

// Every name the painter knows.
const std::vector<std::string_view>& names();
bool has(std::string_view name);

// The box of a symbol drawn at a font size (width by its shape, height = size).
QSizeF size(std::string_view name, double pointSize);

// Draws the symbol centred in `box`, as large as fits with its proportions.
// An unknown name draws nothing.
void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

// The symbol as an image of size(name, pointSize), sharp on high-density screens.
QPixmap pixmap(std::string_view name, double pointSize, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon icon(std::string_view name, double pointSize, const QColor& color);

} // namespace kx57::Symbols
