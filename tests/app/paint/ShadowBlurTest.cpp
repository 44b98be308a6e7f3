#include "app/paint/ShadowBlur.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace kx57;

namespace {

ShadowBlur::Shape body(double height)
{
    ShadowBlur::Shape shape;
    shape.size = QSize(120, int(height) + 40);
    shape.body = QRectF(20, 20, 80, height);
    shape.radius = 12;
    shape.sigma = 4;
    return shape;
}

} // namespace

// Whatever was started ahead, the shadow given is the one of the shape asked
// for, pixel for pixel as made on the spot.
TEST(ShadowBlur, GivesTheShadowOfTheShapeAskedForWhateverWasPrepared)
{
    struct Case {
        const char* name;
        std::vector<double> prepared;
        double asked;
    };
    const Case cases[] = {
        {"nothing prepared", {}, 100},
        {"the same prepared", {100}, 100},
        {"another prepared", {90}, 100},
        {"the same, then another prepared", {100, 90}, 100},
        {"another, then the same prepared", {90, 100}, 100},
        {"a fraction taller prepared", {100.25}, 100},
    };
    for (const Case& c : cases) {
        ShadowBlur shadow;
        for (double height : c.prepared)
            shadow.prepare(body(height));
        const QImage expected = ShadowBlur::make(body(c.asked));
        EXPECT_EQ(shadow.shadow(body(c.asked)), expected) << c.name;
        // Asked again, the same picture is kept.
        EXPECT_EQ(shadow.shadow(body(c.asked)).cacheKey(), shadow.shadow(body(c.asked)).cacheKey()) << c.name;
    }
}

// The blur spreads the shape's edge and keeps its inside solid.
TEST(ShadowBlur, SoftensTheEdgeOnly)
{
    const QImage shadow = ShadowBlur::make(body(100));
    ASSERT_EQ(shadow.size(), QSize(120, 140));
    EXPECT_EQ(qAlpha(shadow.pixel(60, 70)), 255);
    EXPECT_EQ(qAlpha(shadow.pixel(0, 0)), 0);
    const int edge = qAlpha(shadow.pixel(20, 70));
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);
}
