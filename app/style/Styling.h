#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <utility>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Small pieces of styling that the face and the studio views share.
namespace kx57::Styling {

// Sets the colour of a widget's text, whichever role its kind draws with
// (labels, buttons, text fields).
void setTextColour(QWidget* widget, const QColor& colour);

// A label of plain text (never read as markup) in a font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

// A button or menu title that shows its text exactly: Qt otherwise takes a
// single "&" as the marker of a keyboard mnemonic and does not draw it.
QString literalTitle(const QString& text);

// A button that a click leaves without the keyboard focus (Tab still reaches
// it), so that a later Space or Return does not press it again.
void takeNoFocusFromClicks(QWidget* button);

// A line edit that shows the beginning of its text whenever it is not being
// edited: a text set from outside, and the text left when editing ends. Qt
// keeps the caret, and with it the end of a long text, in view.
void showStartWhenIdle(QLineEdit* field);

// A borderless drop-down button whose arrow follows its label, centred on it,
// as the platform's own menu buttons draw it.
void setInlineMenuArrow(QToolButton* button, const QColor& colour);

// Sets a tool tip unless it is the one shown: set again, it sends its change
// event all the same.
void setToolTipIfChanged(QWidget* widget, const QString& tip);

// Keeps `now` as what a view last showed and tells whether it differs from
// what was kept: a refresh skips the work when nothing it shows changed.
template <typename T>
bool remember(T& shown, T now)
{
    if (shown == now)
        return false;
    shown = std::move(now);
    return true;
}

} // namespace kx57::Styling
