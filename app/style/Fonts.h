#pragma once

#include <QFont>

// The window's fonts. Sizes are in device-independent pixels of the layout, so
// text keeps its size relative to the shapes it sits in whatever the screen's
// dots per inch.
namespace kx57::Fonts {

enum class Design { standard, rounded, monospaced, serif };

QFont font(double size, QFont::Weight weight = QFont::Normal, Design design = Design::standard);
inline QFont system(double size, QFont::Weight weight = QFont::Normal) { return font(size, weight, Design::standard); }
inline QFont rounded(double size, QFont::Weight weight = QFont::Normal) { return font(size, weight, Design::rounded); }
inline QFont mono(double size, QFont::Weight weight = QFont::Normal) { return font(size, weight, Design::monospaced); }
inline QFont serif(double size, QFont::Weight weight = QFont::Normal) { return font(size, weight, Design::serif); }

// The same font with letter tracking (extra space after every letter) in pixels.
QFont tracked(QFont font, double tracking);

} // namespace kx57::Fonts
