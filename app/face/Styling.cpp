/*
 * Recolours a widget's text through its palette, and builds plain-text labels that get their
 * colour the same way.
 */
#include "app/face/Styling.h"

#include <QLabel>
#include <QPalette>

namespace kx57::Styling {

void setTextColour(QWidget* widget, const QColor& colour)
{
    // A copy is changed and set back, so the palette's other roles stay as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
    setTextColour(result, colour);
    return result;
}

} // namespace kx57::Styling
