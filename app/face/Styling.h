#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Small pieces of styling that the face and the studio views share.
namespace kx57::Styling {

// Sets the colour of a widget's text, whichever role its kind draws with
// (labels, buttons, text fields).
void setTextColour(QWidget* widget, const QColor& colour);

// A label of plain text (never read as markup) in a font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

} // namespace kx57::Styling
