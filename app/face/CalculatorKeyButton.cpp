#include "app/face/CalculatorKeyButton.h"

#include "app/face/CalculatorKeyStyle.h"
#include "app/paint/PoolThread.h"
#include "app/model/AppModel.h"
#include "app/style/Fonts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <future>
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

// One key's first picture, drawn on another thread from copies of all it
// needs.
struct AheadJob {
    QImage backdrop;
    QPoint position;
    QSize pixels;
    qreal ratio = 1;
    qreal scale = 1;
    CalculatorKey key;
    bool small = false;
    bool lit = false;
    double fontSize = 0;
    std::promise<QImage> picture;
};

// Draws as the picture cache does on the GUI thread, so that the pixels are
// the same: a transparent picture, the face beneath, then the cap.
QImage drawAhead(const AheadJob& job)
{
    QImage image(job.pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(job.ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!job.backdrop.isNull()) {
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPointF(-job.position), job.backdrop);
        painter.restore();
    }
    paintCap(painter, job.key, job.small, job.lit, false, job.scale, job.fontSize);
    return image;
}

} // namespace

// The drawing of the first pictures, which the last key to let go of it waits for.
struct AheadWork {
    std::future<void> done;
    ~AheadWork()
    {
        if (done.valid())
            done.wait();
    }
};

// A first picture under way: what it is drawn for, and the work drawing it.
struct CalculatorKeyButton::Ahead {
    QSize size;
    qreal ratio = 1;
    qreal scale = 1;
    int look = 0;
    QPoint position;
    qint64 backdrop = 0;
    std::shared_future<QImage> picture;
    std::shared_ptr<AheadWork> work;
};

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

// Letting go of the last key waits for the drawing, which uses the toolkit
// and must end while the application lives.
CalculatorKeyButton::~CalculatorKeyButton() = default;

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
        if (takeAhead(key, look))
            return;
        Backdrop::paintUnder(key, *this);
        paintCap(key, key_, small_, lit, down, scale_, capFontSize(key_, small_));
    });
    // Whatever this paint asked for, a picture drawn ahead is now out of date.
    ahead_.reset();
}

void CalculatorKeyButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // The keys are shown, already laid out, after the face's layout and
    // before the window's first paint: the time to draw them elsewhere.
    if (!ahead_ && cache_.drawn() == 0)
        drawSiblingsAhead();
}

namespace {

qint64 backdropKey(const QWidget* key, QImage* image = nullptr)
{
    auto* face = dynamic_cast<Backdrop*>(key->parentWidget());
    if (!face)
        return 0;
    const QPixmap& picture = face->backdrop();
    if (image)
        *image = picture.toImage();
    return picture.cacheKey();
}

} // namespace

void CalculatorKeyButton::drawSiblingsAhead()
{
    if (QThread::idealThreadCount() < 2)
        return; // one processor: the first paint draws them as fast
    std::vector<CalculatorKeyButton*> keys{this};
    if (QWidget* parent = parentWidget()) {
        const auto siblings = parent->findChildren<CalculatorKeyButton*>(Qt::FindDirectChildrenOnly);
        keys.assign(siblings.begin(), siblings.end());
    }
    std::erase_if(keys, [](const CalculatorKeyButton* key) {
        return key->ahead_ || key->cache_.drawn() > 0 || key->size().isEmpty();
    });
    if (keys.empty())
        return;

    // The face's picture is made now rather than in the first paint, and the
    // keys over it start from copies of its pixels.
    QImage backdrop;
    const qint64 backdropId = backdropKey(this, &backdrop);
    // All keys on one pool thread, in face order (the keys painted first are
    // drawn first): it sets up the fonts once, and its fills run in place.
    auto jobs = std::make_shared<std::vector<AheadJob>>();
    std::vector<std::shared_ptr<Ahead>> aheads;
    for (CalculatorKeyButton* key : keys) {
        const bool lit = key->active();
        AheadJob job;
        job.backdrop = backdrop;
        job.position = key->pos();
        job.ratio = key->devicePixelRatioF();
        job.pixels = key->size() * job.ratio;
        job.scale = key->scale_;
        job.key = key->key_;
        job.small = key->small_;
        job.lit = lit;
        job.fontSize = capFontSize(key->key_, key->small_);
        auto ahead = std::make_shared<Ahead>();
        ahead->size = key->size();
        ahead->ratio = job.ratio;
        ahead->scale = job.scale;
        ahead->look = lit ? 1 : 0;
        ahead->position = job.position;
        ahead->backdrop = backdropId;
        ahead->picture = job.picture.get_future().share();
        jobs->push_back(std::move(job));
        aheads.push_back(std::move(ahead));
    }
    auto work = std::make_shared<AheadWork>();
    work->done = onPoolThread([jobs] {
        for (AheadJob& job : *jobs) {
            try {
                job.picture.set_value(drawAhead(job));
            } catch (...) {
                job.picture.set_exception(std::current_exception());
            }
        }
    });
    if (!work->done.valid())
        return; // no thread free: the first paint draws them
    for (std::size_t i = 0; i < keys.size(); ++i) {
        aheads[i]->work = work;
        keys[i]->ahead_ = std::move(aheads[i]);
    }
}

bool CalculatorKeyButton::takeAhead(QPainter& painter, int look)
{
    const std::shared_ptr<Ahead> ahead = std::exchange(ahead_, nullptr);
    // Drawn for another size, place, scale, look or face: drawn anew.
    if (!ahead || ahead->look != look || ahead->size != size() || ahead->ratio != devicePixelRatioF() ||
        ahead->scale != scale_ || ahead->position != pos() || ahead->backdrop != backdropKey(this))
        return false;
    QImage picture;
    try {
        picture = ahead->picture.get();
    } catch (const std::exception&) {
        return false;
    }
    if (picture.isNull())
        return false;
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), picture);
    painter.restore();
    drawnAhead_ = true;
    return true;
}

} // namespace kx57
