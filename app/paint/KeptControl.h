#pragma once

#include <QByteArray>

class QStyleOption;
class QWidget;

namespace kx57 {

// What the kept controls (KeptScrollBar, KeptCheckBox, KeptToolButton) share:
// when a control paints live, and the look its picture is kept for.
namespace KeptControl {

// Hovered, held or focused, a control paints live so that its highlights
// follow the pointer and the keyboard.
bool paintsLive(const QWidget& widget);

// The look of a control drawn by the style (through style sheets, too):
// its state, colours and style sheet, and what `extra` adds.
QByteArray look(const QWidget& widget, const QStyleOption& option, const QByteArray& extra);

} // namespace KeptControl

} // namespace kx57
