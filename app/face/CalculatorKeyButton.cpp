#include "app/face/CalculatorKeyButton.h"

#include "app/face/CalculatorKeyStyle.h"
#include "app/model/AppModel.h"
#include "app/paint/Backdrop.h"
#include "app/style/Fonts.h"

#include <QApplication>
#include <QPainter>

#include <utility>
#include <vector>

namespace kx57 {

namespace {

// Draws the cap over what the picture already holds: the face beneath it.
void paintCap(QPainter& painter, const CalculatorKey& key, bool small, bool lit, bool down, qreal scale,
              double fontSize)
{
    painter.scale(scale, scale);
    painter.translate(CalculatorKeyButton::sideMargin, CalculatorKeyButton::topMargin);
    const QRectF cap(0, 0, CalculatorKeyButton::columnWidth,
                     small ? CalculatorKeyButton::smallCapHeight : CalculatorKeyButton::normalCapHeight);
    // The font is made here, never shared: a font caches its engine for the
    // thread that draws with it.
    CalculatorKeyStyle(key, lit).paint(painter, cap, down, QString::fromStdString(key.title),
                                       Fonts::rounded(fontSize, QFont::DemiBold));
}

double capFontSize(const CalculatorKey& key, bool small)
{
    return CalculatorKeyStyle::fontSize(QString::fromStdString(key.title), small);
}

} // namespace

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
    const int look = (lit ? 1 : 0) | (down ? 2 : 0);
    cache_.paint(painter, *this, scale_, look, [&](QPainter& key) {
        if (ahead_.take(key, *this, scale_, look))
            return;
        Backdrop::paintUnder(key, *this);
        paintCap(key, key_, small_, lit, down, scale_, capFontSize(key_, small_));
    });
    // Whatever this paint asked for, a picture drawn ahead is now out of date.
    ahead_.drop();
}

void CalculatorKeyButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // The keys are shown, already laid out, after the face's layout and
    // before the window's first paint: the time to draw them elsewhere.
    if (!ahead_.pending() && cache_.drawn() == 0)
        drawSiblingsAhead();
}

void CalculatorKeyButton::drawSiblingsAhead()
{
    std::vector<CalculatorKeyButton*> keys{this};
    if (QWidget* parent = parentWidget()) {
        const auto siblings = parent->findChildren<CalculatorKeyButton*>(Qt::FindDirectChildrenOnly);
        keys.assign(siblings.begin(), siblings.end());
    }
    // In face order: the keys painted first are drawn first.
    std::vector<DrawnAhead::Job> jobs;
    for (CalculatorKeyButton* key : keys) {
        if (key->ahead_.pending() || key->cache_.drawn() > 0 || key->size().isEmpty())
            continue;
        const bool lit = key->active();
        // Copies only: the cap is drawn on another thread.
        auto draw = [cap = key->key_, small = key->small_, lit, scale = key->scale_,
                     fontSize = capFontSize(key->key_, key->small_)](QPainter& painter) {
            paintCap(painter, cap, small, lit, false, scale, fontSize);
        };
        jobs.push_back(DrawnAhead::Job{key, &key->ahead_, key->scale_, lit ? 1 : 0, std::move(draw)});
    }
    DrawnAhead::start(std::move(jobs));
}

} // namespace kx57
