/*
 * Draws two concentric discs and lays four arrow buttons over them as child widgets; a click on an
 * arrow goes straight to the model. The constructor creates the buttons before it calls setScale,
 * because setScale positions them through place(), which dereferences the entries of arrows_. The
 * same scale_ drives the widget's size, the buttons' geometry and symbols, and the cached picture
 * of the discs. The badge is separate: a static function draws it with the caller's painter, at
 * the centre the caller gives.
 */
#include "app/face/DirectionPad.h"

#include "app/face/CalculatorKeyButton.h"
#include "app/model/AppModel.h"
#include "app/paint/Backdrop.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Symbols.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <string>

namespace kx57 {

namespace {

// A borderless arrow: only its symbol, white at 80 %.
class ArrowButton : public QAbstractButton {
public:
    ArrowButton(std::string symbol, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol))
    {
        // A click on an arrow must not move the keyboard focus, which KeyboardRouter reads to
        // decide whether a key belongs to a text field.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    qreal scale = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // From here on coordinates are unscaled: the frame stays 23 by 23 and the glyph is centred
        // in it. At scale 2 it covers 46 pixels, the width place() gives the button.
        painter.scale(scale, scale);
        const QRectF frame(0, 0, DirectionPad::buttonSize, DirectionPad::buttonSize);
        const QSizeF glyph = Symbols::size(symbol_, 9);
        Symbols::paint(painter, symbol_, QRectF(frame.center() - QPointF(glyph.width() / 2, glyph.height() / 2), glyph),
                       Palette::withOpacity(Qt::white, 0.8));
    }

private:
    std::string symbol_;
};

} // namespace

DirectionPad::DirectionPad(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model)
{
    arrow(Direction::up, "triangle.fill");
    arrow(Direction::left, "arrowtriangle.left.fill");
    arrow(Direction::right, "arrowtriangle.right.fill");
    arrow(Direction::down, "arrowtriangle.down.fill");
    // The discs show nothing of the model; the face draws the pad's badge.
    setScale(1);
}

void DirectionPad::arrow(Direction direction, const char* symbol)
{
    auto* button = new ArrowButton(symbol, this);
    const std::string_view name = rawValue(direction);
    button->setAccessibleName(QString::fromLatin1(name.data(), qsizetype(name.size())));
    // The pad may outlive the model, so the click tests the QPointer first.
    connect(button, &QAbstractButton::clicked, this, [this, direction] {
        if (model_)
            model_->arrow(direction);
    });
    arrows_[static_cast<std::size_t>(direction)] = button;
}

QAbstractButton* DirectionPad::arrowButton(Direction direction) const
{
    return arrows_[static_cast<std::size_t>(direction)];
}

void DirectionPad::setScale(qreal scale)
{
    // Zero, negative and NaN scales fall back to 1. The value is stored first because the size,
    // place() and the painting read it.
    scale_ = scale > 0 ? scale : 1;
    setFixedSize(qRound(diameter * scale_), qRound(diameter * scale_));
    place();
    update();
}

void DirectionPad::place()
{
    // The arrows form a 69-pixel cross centred in the discs.
    const double start = (diameter - 3 * buttonSize) / 2;
    // With start at (84 - 69) / 2 = 7.5, the up arrow lies at x 30.5, y 7.5, which rounds to 31
    // and 8 at scale 1. The cast holds because arrow() stores nothing but ArrowButtons.
    auto put = [this](QAbstractButton* button, double x, double y) {
        static_cast<ArrowButton*>(button)->scale = scale_;
        button->setGeometry(qRound(x * scale_), qRound(y * scale_), qRound(buttonSize * scale_),
                            qRound(buttonSize * scale_));
    };
    put(arrowButton(Direction::up), start + buttonSize, start);
    put(arrowButton(Direction::left), start, start + buttonSize);
    put(arrowButton(Direction::right), start + 2 * buttonSize, start + buttonSize);
    put(arrowButton(Direction::down), start + buttonSize, start + 2 * buttonSize);
}

bool DirectionPad::badgeVisible() const { return model_ && model_->shortcutsVisible(); }

void DirectionPad::paintBadge(QPainter& painter, const QPointF& centre)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = Fonts::system(13.5, QFont::Bold);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(badgeText()) + 12, metrics.height() + 12);
    const QRectF rect(centre - QPointF(size.width() / 2, size.height() / 2), size);
    QPainterPath capsule;
    capsule.addRoundedRect(rect, size.height() / 2, size.height() / 2);
    painter.fillPath(capsule, QColor::fromRgbF(1.0f, 0.8f, 0.0f, 0.85f));
    painter.setFont(font);
    painter.setPen(Palette::ink());
    painter.drawText(rect, Qt::AlignCenter, badgeText());
    painter.restore();
}

void DirectionPad::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The discs go over what paintUnder draws, which stays visible in the square widget's corners
    // outside the circle.
    cache_.paint(painter, *this, scale_, 0, [this](QPainter& discs) {
        Backdrop::paintUnder(discs, *this);
        paintDiscs(discs);
    });
}

void DirectionPad::paintDiscs(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale_, scale_);
    const QRectF outer(0, 0, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(36, 42, 45));
    painter.drawEllipse(outer);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));
    // A stroke is centred on its path, so the half-pixel inset keeps the whole line inside the
    // disc instead of cutting it at the widget's edge.
    painter.drawEllipse(outer.adjusted(0.5, 0.5, -0.5, -0.5));

    const double inset = (diameter - 73) / 2;
    const QRectF inner = outer.adjusted(inset, inset, -inset, -inset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(61, 70, 76));
    painter.drawEllipse(inner);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.15f), 1));
    painter.drawEllipse(inner.adjusted(0.5, 0.5, -0.5, -0.5));
}

QString DirectionPad::badgeText() { return CalculatorKeyButton::modifierPrefix() + QStringLiteral("↕↔"); }

} // namespace kx57
