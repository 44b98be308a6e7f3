/*
 * Sets font, colour and text format once, then keeps the caption as given beside the upper-cased
 * form the label shows.
 */
#include "app/widgets/SectionEyebrow.h"

#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "base/Unicode.h"

namespace kx57 {

SectionEyebrow::SectionEyebrow(const QString& text, QWidget* parent) : QLabel(parent)
{
    setFont(Fonts::tracked(Fonts::mono(10, QFont::DemiBold), 1.8));
    Styling::setTextColour(this, Palette::muted());
    // Keeps markup characters in a caption from being read as rich text.
    setTextFormat(Qt::PlainText);
    setEyebrowText(text);
}

void SectionEyebrow::setEyebrowText(const QString& text)
{
    text_ = text;
    setText(shown(text));
}

QString SectionEyebrow::shown(const QString& text)
{
    return QString::fromStdString(Unicode::uppercased(text.toStdString()));
}

} // namespace kx57
