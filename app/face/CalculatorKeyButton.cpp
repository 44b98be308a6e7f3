#include "app/face/CalculatorKeyButton.h"

#include "app/face/CalculatorKeyStyle.h"
#include "app/model/AppModel.h"
#include "app/style/Fonts.h"

#include <QApplication>
#include <QPainter>

namespace kx57 {

CalculatorKeyButton::CalculatorKeyButton(AppModel& model, CalculatorKey key, bool small, QWidget* parent)
    : QAbstractButton(parent), model_(&model), key_(std::move(key)), small_(small)
{
    // A key never takes keyboard focus: typing must keep reaching the router.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(key_.title));
    setToolTip(helpText(key_));
    setText(QString::fromStdString(key_.title));
    setScale(1);
    connect(this, &QAbstractButton::clicked, this, [this] {
        endTextEditing();
        if (model_)
            model_->press(key_);
    });
}

bool CalculatorKeyButton::active() const
{
    if (!model_)
        return false;
    return (key_.keyId == KeyId::second && model_->second()) || (key_.keyId == KeyId::alpha && model_->alpha());
}

QString CalculatorKeyButton::helpText(const CalculatorKey& key)
{
    QString text = QString::fromStdString(key.title);
    if (!key.second.empty())
        text += QStringLiteral(" · 2nd: ") + QString::fromStdString(key.second);
    return text;
}

QString CalculatorKeyButton::badgeText(const CalculatorKey& key)
{
    return modifierPrefix() + QString::fromStdString(key.shortcut);
}

void CalculatorKeyButton::setScale(qreal scale)
{
    scale_ = scale > 0 ? scale : 1;
    update();
}

void CalculatorKeyButton::endTextEditing()
{
    if (QApplication::activeWindow()) {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    }
}

void CalculatorKeyButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool lit = active();
    const bool down = isDown();
    cache_.paint(painter, *this, scale_, (lit ? 1 : 0) | (down ? 2 : 0), [&](QPainter& key) {
        Backdrop::paintUnder(key, *this);
        key.scale(scale_, scale_);
        key.translate(sideMargin, topMargin);
        const QString title = QString::fromStdString(key_.title);
        const QRectF cap(0, 0, columnWidth, capHeight());
        CalculatorKeyStyle(key_, lit)
            .paint(key, cap, down, title, Fonts::rounded(CalculatorKeyStyle::fontSize(title, small_), QFont::DemiBold));
    });
}

} // namespace kx57
