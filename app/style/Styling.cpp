/*
 * Helpers that adjust existing widgets or build small ones. Two of them attach a QObject event
 * filter that is a child of the widget it watches, so it needs no cleanup and dies with that
 * widget. Those two, showStartWhenIdle() and setInlineMenuArrow(), add a new helper at each call,
 * so call them once per widget.
 */
#include "app/style/Styling.h"

#include "app/style/Symbols.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

namespace kx57::Styling {

namespace {

// Puts the caret of an idle line edit back at the start once editing ends.
class StartKeeper : public QObject {
public:
    explicit StartKeeper(QLineEdit* field) : QObject(field), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == field_ && event->type() == QEvent::FocusOut) {
            // A context menu or another window only interrupts the editing.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Tab or a click elsewhere moves the caret to 0; opening the context menu keeps it and
            // its selection for the menu's commands.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                field_->setCursorPosition(0);
        }
        // False lets the event go on to the field, which still has to do its own focus handling.
        return false;
    }

private:
    QLineEdit* field_;
};

// The arrow of a drop-down button, placed right of its label and centred on it.
class MenuArrow : public QLabel {
public:
    // Both values also set the button's right padding, 9 + 1 = 10 pixels, which keeps the label
    // clear of the arrow.
    static constexpr int size = 9;
    static constexpr int gap = 1;

    MenuArrow(QToolButton* button, const QColor& colour) : QLabel(button), button_(button)
    {
        setPixmap(Symbols::pixmap("chevron.down", size, colour));
        // Clicks on the arrow fall through to the button and open its menu.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        button->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return false;
    }

private:
    void place()
    {
        // The pixmap holds more device pixels than layout pixels, so its size is converted first.
        // A 9 by 9 arrow in a 60 by 21 button lands at (51, 6).
        const QSize box = pixmap().deviceIndependentSize().toSize();
        resize(box);
        move(button_->width() - box.width(), (button_->height() - box.height()) / 2);
    }

    QToolButton* button_;
};

} // namespace

void setTextColour(QWidget* widget, const QColor& colour)
{
    // Starting from the widget's own palette leaves its other colours as they were.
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

QString literalTitle(const QString& text)
{
    QString escaped = text;
    // "R&D" becomes "R&&D" and is drawn as "R&D". Escape a title once: a second pass would show
    // two ampersands.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

void takeNoFocusFromClicks(QWidget* button)
{
    // A button that takes no focus at all keeps that policy instead of becoming reachable by Tab.
    if (button->focusPolicy() != Qt::NoFocus)
        button->setFocusPolicy(Qt::TabFocus);
}

void showStartWhenIdle(QLineEdit* field)
{
    field->installEventFilter(new StartKeeper(field));
    QObject::connect(field, &QLineEdit::textChanged, field, [field] {
        // Set from outside (typing marks the field modified) while idle.
        if (!field->isModified() && !field->hasFocus())
            field->setCursorPosition(0);
    });
    // Covers text the field already held before the signal was connected.
    field->setCursorPosition(0);
}

void setInlineMenuArrow(QToolButton* button, const QColor& colour)
{
    // The style's own indicator sits in the bottom corner, under the text.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding-right: %1px; }"
                                         "QToolButton::menu-indicator { image: none; width: 0px; }")
                              .arg(MenuArrow::size + MenuArrow::gap));
    // The button owns the arrow. Call this before the button is shown, since Qt leaves a child
    // added to a visible parent hidden.
    new MenuArrow(button, colour);
}

void setToolTipIfChanged(QWidget* widget, const QString& tip)
{
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

} // namespace kx57::Styling
