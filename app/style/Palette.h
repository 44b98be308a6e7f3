#pragma once

#include <QColor>

#include <array>
#include <cstdint>

// The named colours of the calculator face and the studio. Each is made once, on
// first use, and shared for the life of the process.
namespace kx57::Palette {

const QColor& paper();  // window and tab-bar background
const QColor& ink();    // default text and symbols
const QColor& muted();  // captions, hints, unselected tabs
const QColor& orange(); // the accent
const QColor& line();   // hairlines, dividers, borders
const QColor& lcd();    // calculator screen background
const QColor& lcdInk(); // text and drawing on the calculator screen

// Graph curve colours, index 0 to 5.
const std::array<QColor, 6>& curves();
// The curve colour of a function's colour index (wraps every six; a negative
// index, which the model never keeps, wraps the same way).
const QColor& curve(std::int64_t colorIndex);

// `color` with its opacity set to `opacity` (0 to 1).
QColor withOpacity(const QColor& color, double opacity);

} // namespace kx57::Palette
