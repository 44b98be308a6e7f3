#include "app/paint/PoolThread.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

using namespace kx57;

namespace {

// A drawing heavy with fills: curves at fractional places, a gradient, a
// stretched picture and text, all in layout pixels over 300 x 200.
void drawScene(QPainter& painter, const QPixmap& picture)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient ground(0, 0, 300, 200);
    ground.setColorAt(0, QColor(250, 240, 230, 200));
    ground.setColorAt(1, QColor(20, 60, 90, 120));
    painter.fillRect(QRectF(3.3, 2.7, 290.1, 190.6), ground);
    for (int curve = 0; curve < 4; ++curve) {
        QPainterPath path;
        path.moveTo(0, 100);
        for (int i = 1; i <= 300; ++i)
            path.lineTo(i, 100 + (60 - curve * 10) * std::sin(i / (17.0 + curve) + curve));
        painter.strokePath(path, QPen(QColor::fromHsv(curve * 80, 200, 180, 220), 2, Qt::SolidLine, Qt::FlatCap,
                                      Qt::MiterJoin));
    }
    painter.drawPixmap(QRectF(20, 30, 130, 150), picture, QRectF(picture.rect()));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(160, 20, 130, 40), Qt::AlignLeft, QStringLiteral("X=1.25 Y=-3"));
}

QPixmap smallPicture()
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 6, y * 8, 128, 100 + x));
    return QPixmap::fromImage(image);
}

// The scene drawn on a 300 x 200 layout image at `ratio`, under a painter
// clip, and with only `painted` of it (device pixels) painted, as a partial
// repaint paints: straight through the painter, or from the pool.
QImage drawn(qreal ratio, bool fromPool, int bands, const QRect& painted, std::atomic<bool>* offGuiThread)
{
    QImage image(QSize(300, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(240, 240, 236));
    const QPixmap picture = smallPicture();
    image.paintEngine()->setSystemClip(QRegion(painted));
    QPainter painter(&image);
    painter.setClipRegion(QRegion(0, 0, 300, 200) - QRegion(100, 60, 50, 50));
    if (!fromPool) {
        drawScene(painter, picture);
        return image;
    }
    paintOnPoolThread(
        painter, QRectF(0, 0, 300, 200),
        [&](QPainter& on) {
            if (QThread::currentThread() != qApp->thread())
                *offGuiThread = true;
            drawScene(on, picture);
        },
        bands);
    return image;
}

} // namespace

// Drawn from the pool, in one band or in several, whole or in part, at whole
// and fractional pixel densities: the very pixels of drawing straight through
// the painter.
TEST(PaintOnPoolThread, GivesThePixelsOfDrawingThroughThePainter)
{
    struct Case {
        qreal ratio;
        int bands;
        QRect painted; // in device pixels
    };
    for (const Case c : {Case{1, 1, QRect(0, 0, 300, 200)}, Case{1, 3, QRect(0, 0, 300, 200)},
                         Case{1, 3, QRect(37, 21, 151, 143)}, Case{2, 3, QRect(0, 0, 600, 400)},
                         Case{2, 2, QRect(11, 75, 400, 201)}, Case{1.5, 3, QRect(0, 0, 450, 300)}}) {
        std::atomic<bool> offGuiThread = false;
        const QImage expected = drawn(c.ratio, false, 1, c.painted, nullptr);
        const QImage actual = drawn(c.ratio, true, c.bands, c.painted, &offGuiThread);
        EXPECT_EQ(actual, expected) << "ratio " << c.ratio << ", " << c.bands << " bands";
        // Whole pixel densities are drawn from the pool; at 1.5 the painter's
        // clip cannot be told in device pixels, and the painter draws.
        if (QThread::idealThreadCount() > 1) {
            EXPECT_EQ(offGuiThread.load(), c.ratio == std::floor(c.ratio)) << "ratio " << c.ratio;
        }
    }
}

// Work for the pool runs there and hands its result, or its exception, back.
TEST(OnPoolThread, ReturnsTheResultOrTheException)
{
    std::future<int> value = onPoolThread([] { return 6 * 7; });
    ASSERT_TRUE(value.valid());
    EXPECT_EQ(value.get(), 42);
    std::future<void> failing = onPoolThread([] { throw std::runtime_error("no"); });
    ASSERT_TRUE(failing.valid());
    EXPECT_THROW(failing.get(), std::runtime_error);
}

// A band that fails is passed on only once the other bands, which draw
// through the caller's frame, are done.
TEST(PaintOnPoolThread, AFailingBandIsPassedOnAfterTheOthersEnd)
{
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    std::atomic<int> finished = 0;
    const auto draw = [&](QPainter& on) {
        if (on.paintEngine()->systemClip().boundingRect().top() == 0)
            throw std::runtime_error("first band");
        QThread::msleep(100);
        on.fillRect(QRect(0, 0, 300, 300), Qt::black);
        ++finished;
    };
    EXPECT_THROW(paintOnPoolThread(painter, QRectF(0, 0, 300, 300), draw, 3), std::runtime_error);
    EXPECT_EQ(finished.load(), 2);
}
