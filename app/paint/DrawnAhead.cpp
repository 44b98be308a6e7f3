#include "app/paint/DrawnAhead.h"

#include "app/paint/Backdrop.h"
#include "app/paint/PoolThread.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <exception>
#include <future>
#include <utility>

namespace kx57 {

namespace {

// The parent's backdrop, told by its picture's key; 0 without one.
qint64 backdropKey(const QWidget& widget, QImage* image = nullptr)
{
    auto* parent = dynamic_cast<Backdrop*>(widget.parentWidget());
    if (!parent)
        return 0;
    const QPixmap& picture = parent->backdrop();
    if (image)
        *image = picture.toImage();
    return picture.cacheKey();
}

// One widget's picture, drawn on a pool thread from copies of all it needs.
struct Drawing {
    QImage backdrop;
    QPoint position;
    QSize pixels;
    qreal ratio = 1;
    DrawnAhead::Draw draw;
    std::promise<QImage> picture;
};

// Drawn as the picture cache draws on the GUI thread, so that the pixels are
// the same: a transparent picture, the backdrop beneath, then the widget.
QImage drawPicture(const Drawing& drawing)
{
    QImage image(drawing.pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(drawing.ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!drawing.backdrop.isNull()) {
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPointF(-drawing.position), drawing.backdrop);
        painter.restore();
    }
    drawing.draw(painter);
    return image;
}

// The drawing of one start's pictures, which the last picture to be let go
// of waits for.
struct Work {
    std::future<void> done;
    ~Work()
    {
        if (done.valid())
            done.wait();
    }
};

} // namespace

// A picture under way: what it is drawn for, and the work drawing it.
struct DrawnAhead::Picture {
    QSize size;
    qreal ratio = 1;
    qreal scale = 1;
    int look = 0;
    QPoint position;
    qint64 backdrop = 0;
    std::shared_future<QImage> image;
    std::shared_ptr<Work> work;
};

DrawnAhead::~DrawnAhead() = default;

void DrawnAhead::start(std::vector<Job> jobs)
{
    if (jobs.empty() || QThread::idealThreadCount() < 2)
        return; // one processor: the first paint draws them as fast
    // The backdrop's picture is made now rather than in the first paint, and
    // the widgets over it start from copies of its pixels.
    QImage backdrop;
    const qint64 backdropId = backdropKey(*jobs.front().widget, &backdrop);
    auto drawings = std::make_shared<std::vector<Drawing>>();
    std::vector<std::shared_ptr<Picture>> pictures;
    for (Job& job : jobs) {
        const QWidget& widget = *job.widget;
        Drawing drawing;
        drawing.backdrop = backdrop;
        drawing.position = widget.pos();
        drawing.ratio = widget.devicePixelRatioF();
        drawing.pixels = widget.size() * drawing.ratio;
        drawing.draw = std::move(job.draw);
        auto picture = std::make_shared<Picture>();
        picture->size = widget.size();
        picture->ratio = drawing.ratio;
        picture->scale = job.scale;
        picture->look = job.look;
        picture->position = drawing.position;
        picture->backdrop = backdropId;
        picture->image = drawing.picture.get_future().share();
        drawings->push_back(std::move(drawing));
        pictures.push_back(std::move(picture));
    }
    auto work = std::make_shared<Work>();
    work->done = onPoolThread([drawings] {
        for (Drawing& drawing : *drawings) {
            try {
                drawing.picture.set_value(drawPicture(drawing));
            } catch (...) {
                drawing.picture.set_exception(std::current_exception());
            }
        }
    });
    if (!work->done.valid())
        return; // no thread free: the first paints draw them
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        pictures[i]->work = work;
        jobs[i].ahead->picture_ = std::move(pictures[i]);
    }
}

bool DrawnAhead::take(QPainter& painter, const QWidget& widget, qreal scale, int look)
{
    const std::shared_ptr<Picture> ahead = std::exchange(picture_, nullptr);
    // Drawn for another size, place, scale, look or backdrop: drawn anew.
    if (!ahead || ahead->look != look || ahead->size != widget.size() || ahead->ratio != widget.devicePixelRatioF() ||
        ahead->scale != scale || ahead->position != widget.pos() || ahead->backdrop != backdropKey(widget))
        return false;
    QImage image;
    try {
        image = ahead->image.get();
    } catch (const std::exception&) {
        return false;
    }
    if (image.isNull())
        return false;
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
    taken_ = true;
    return true;
}

void DrawnAhead::drop() { picture_.reset(); }

} // namespace kx57
