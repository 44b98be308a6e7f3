/*
 * Checks how the plot turns plane coordinates into canvas points and back, how mouse input drives
 * the model's trace, and what gets painted. Each test makes its own model and a canvas that reads
 * from it, changes one of the two, then looks at the model, the read-out, a rendered image or the
 * number of paints. Images are compared whole against one that holds the grid alone, which shows
 * whether a curve was drawn.
 */
#include "app/face/PlotCanvas.h"

#include "FaceTestSupport.h"
#include "tests/app/studio/ViewWork.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace kx57;
using namespace kx57::testing;

namespace {

GraphFunction function(std::string expression, bool enabled = true)
{
    // A fresh random id for each call keeps functions distinct, even when two share the same
    // expression.
    return GraphFunction{Uuid::random(), std::move(expression), enabled, 0};
}

bool inked(const QImage& image)
{
    // Looks only at alpha, so it works on images that were cleared to transparent before drawing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

QImage render(PlotCanvas& canvas)
{
    QImage image(canvas.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so it must be cleared before alpha can tell drawn
    // pixels from untouched ones.
    image.fill(Qt::transparent);
    // The empty flags leave out the window background and child widgets, which render() would draw
    // by default. The image then holds just what the canvas paints itself.
    canvas.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

} // namespace

TEST(PlotCanvas, MapsPlanePointsWithYUpwards)
{
    const GraphWindow window{-10, 10, -5, 5};
    const QSizeF size(200, 100);
    EXPECT_EQ(PlotCanvas::map(window, size, -10, -5), QPointF(0, 100));
    EXPECT_EQ(PlotCanvas::map(window, size, 10, 5), QPointF(200, 0));
    EXPECT_EQ(PlotCanvas::map(window, size, 0, 0), QPointF(100, 50));
    // x=5 lies 15/20 of the way across, so 0.75 * 200 = 150. y=2.5 lies 2.5/10 below the top edge,
    // so 0.25 * 100 = 25.
    EXPECT_EQ(PlotCanvas::map(window, size, 5, 2.5), QPointF(150, 25));

    EXPECT_EQ(PlotCanvas::traceXAt(window, 200, 0), -10);
    EXPECT_EQ(PlotCanvas::traceXAt(window, 200, 100), 0);
    // Positions outside the canvas are held to the window's edges: 250 of 200 gives xMax and -30
    // gives xMin. NaN must also end in the window, at xMin, so that a trace never holds NaN.
    EXPECT_EQ(PlotCanvas::traceXAt(window, 200, 250), 10);
    EXPECT_EQ(PlotCanvas::traceXAt(window, 200, -30), -10);
    EXPECT_EQ(PlotCanvas::traceXAt(window, 200, std::numeric_limits<double>::quiet_NaN()), -10);
    EXPECT_EQ(PlotCanvas::traceXAt(window, 0, 5), 10); // a canvas without width
}

TEST(PlotCanvas, DraggingTracesAcrossTheWindow)
{
    auto model = makeModel();
    PlotCanvas canvas(*model, false);
    canvas.resize(200, 100);
    canvas.show();
    // Index 1 differs from the default choice, so the last check of this drag would notice if
    // dragging reset the traced function.
    const std::int64_t traced = 1;
    model->setTraceFunction(traced);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(0, 50));
    EXPECT_TRUE(model->trace());
    EXPECT_EQ(model->traceX(), -10);
    QTest::mouseMove(&canvas, QPoint(150, 40));
    // 150 of 200 pixels is 0.75 of the width: -10 + 0.75 * 20 = 5. The height of the pointer plays
    // no part.
    EXPECT_EQ(model->traceX(), 5);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(150, 40));
    EXPECT_EQ(model->traceFunction(), traced);

    // Scaled canvases trace by the same share of their width.
    canvas.setScale(2);
    // 50 of 200 pixels is a quarter: -10 + 0.25 * 20 = -5. Applying the scale to the position
    // alone would give -7.5, and to the width alone 0.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(model->traceX(), -5);
}

TEST(PlotCanvas, ReadoutNamesTheTracedValue)
{
    auto model = makeModel();
    PlotCanvas canvas(*model, true);
    EXPECT_EQ(canvas.readout(), std::nullopt); // trace off
    model->setFunctions({function("1/X")});
    model->setTrace(true);
    // A traced point without a value still has a read-out, with Y shown as undefined. No read-out
    // at all is kept for trace being off or the traced index naming no function.
    model->setTraceX(0);
    EXPECT_EQ(canvas.readout(), QStringLiteral("X=0   Y=undefined"));
    model->setTraceX(4);
    EXPECT_EQ(canvas.readout(), QStringLiteral("X=4   Y=0.25"));
    model->setTraceFunction(3);
    EXPECT_EQ(canvas.readout(), std::nullopt); // out of range: no marker, no read-out
    model->setTraceFunction(-1);
    EXPECT_EQ(canvas.readout(), std::nullopt);
    // The flag given to the constructor selects the sample count: 240 with true, 600 with false.
    EXPECT_EQ(canvas.sampleCount(), 240);
    EXPECT_EQ(PlotCanvas(*model, false).sampleCount(), 600);
}

TEST(PlotCanvas, GridAxesAndCurvesDrawWithoutBackground)
{
    auto model = makeModel();
    PlotCanvas canvas(*model, false);
    canvas.resize(120, 80);
    const QImage image = render(canvas);
    EXPECT_TRUE(inked(image));
    // No background of its own: a point between grid lines and off the curves
    // stays clear.
    EXPECT_EQ(qAlpha(image.pixel(6, 4)), 0);
}

TEST(PlotCanvas, DisabledAndEmptyFunctionsDrawNoCurve)
{
    auto model = makeModel();
    // Both ranges run from 1 to 2, so neither x=0 nor y=0 is visible and the reference image has
    // no axis in it.
    model->setWindow(GraphWindow{1, 2, 1, 2}); // no axes in view
    PlotCanvas canvas(*model, false);
    canvas.resize(100, 100);
    model->setFunctions({function("X", false), function("")});
    const QImage gridOnly = render(canvas);
    model->setFunctions({function("X")});
    EXPECT_NE(render(canvas), gridOnly);
    // -1-X^2 is at most -1 for real X, outside the domain of ln, so no sample yields a point to
    // draw.
    model->setFunctions({function("ln(-1-X^2)")}); // fails everywhere
    EXPECT_EQ(render(canvas), gridOnly);
}

// The plot draws again for a change of what it draws, and for nothing else;
// variables count only while a curve or the trace is evaluated, and only
// those its expressions can read.
TEST(PlotCanvas, RedrawsForWhatItDrawsOnly)
{
    // One row is one change to a freshly shown plot. The functions and the trace flag are set
    // before the canvas exists, so the paints they cause cannot be mistaken for the effect of the
    // change.
    struct Case {
        const char* name;
        std::vector<GraphFunction> functions;
        bool trace;
        std::function<void(AppModel&)> change;
        bool redraws;
        std::function<void(AppModel&)> before = nullptr; // after the plot is shown, not counted
    };
    // Copies the current table and sets one entry, so the other variables keep their values and
    // the change concerns that name alone. The name is captured as a pointer, which is fine for
    // string literals because they live for the whole run.
    const auto set = [](const char* name, double value) {
        return [name, value](AppModel& m) {
            VariableTable table = m.variables();
            table[name] = value;
            m.setVariables(table);
        };
    };
    const auto variable = set("A", 3);
    const std::vector<Case> cases = {
        {"window", {function("X")}, false, [](AppModel& m) { m.setWindow({-5, 5, -5, 5}); }, true},
        {"expression", {function("X")}, false, [](AppModel& m) { m.setFunctionExpression(m.functions()[0].id, "A*X"); }, true},
        {"enabled", {function("X")}, false, [](AppModel& m) { m.setFunctionEnabled(m.functions()[0].id, false); }, true},
        {"colour", {function("X")}, false, [](AppModel& m) { m.setFunctionColorIndex(m.functions()[0].id, 2); }, true},
        {"trace", {function("X")}, false, [](AppModel& m) { m.setTrace(true); }, true},
        {"trace x", {function("X")}, true, [](AppModel& m) { m.setTraceX(2); }, true},
        {"traced function", {function("X"), function("X^2")}, true, [](AppModel& m) { m.setTraceFunction(1); }, true},
        {"angle mode under a curve", {function("sin(X)")}, false, [](AppModel& m) { m.setAngleMode(AngleMode::degrees); }, true},
        {"variable under a curve", {function("A*X")}, false, variable, true},
        {"variable under the trace", {function("A*X", false)}, true, variable, true},
        {"variable with no curve", {function("A*X", false)}, false, variable, false},
        {"variable no curve names", {function("sin(X)"), function("B*X")}, false, variable, false},
        {"variable named in lower case", {function("a*x")}, false, variable, true},
        {"variable after a number", {function("2A+X")}, false, variable, true},
        {"letter inside a function's name", {function("sin(X)")}, false, set("I", 2), false},
        {"letter inside a longer name", {function("A2+X")}, false, variable, false},
        {"answer named in any case", {function("ANS*X")}, false, set("Ans", 5), true},
        {"variable just defined", {function("C*X")}, false, set("C", 2), true},
        {"variable under other text", {function("X\u00B2")}, false, variable, true},
        {"variable the curve has come to name", {function("B*X")}, false, variable, true,
         [](AppModel& m) { m.setFunctionExpression(m.functions()[0].id, "A*X"); }},
        {"angle mode with no curve", {function("", true)}, false, [](AppModel& m) { m.setAngleMode(AngleMode::degrees); }, false},
        {"entry", {function("X")}, true, [](AppModel& m) { m.setExpression("12"); }, false},
        {"list", {function("X")}, false, [](AppModel& m) { m.setStatX("1, 2"); }, false},
        {"page", {function("X")}, false, [](AppModel& m) { m.setPage(LCDPage::mode); }, false},
    };
    for (const Case& test : cases) {
        auto model = makeModel();
        model->setFunctions(test.functions);
        model->setTrace(test.trace);
        PlotCanvas canvas(*model, false);
        canvas.resize(120, 80);
        canvas.show();
        if (test.before)
            test.before(*model);
        // Counting begins only after the canvas is shown and the row's preparation has run.
        // Settling comes before the count is read, since Qt delivers a scheduled update later,
        // through the event loop.
        ViewWork work(&canvas);
        work.start();
        test.change(*model);
        ViewWork::settle();
        // Compares only whether anything was painted, because Qt may merge several updates into
        // one paint.
        EXPECT_EQ(work.paints > 0, test.redraws) << test.name << ": " << work.seen();
    }
}
