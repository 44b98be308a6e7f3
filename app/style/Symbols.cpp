/*
 * Draws a fixed set of small line and solid symbols, looked up by name in one table of drawing
 * functions. A glyph is described in a unit-high box, and paint fits that box into the caller's
 * rectangle, sets pen and brush, and runs the glyph's function. The drawing helpers depend on that
 * painter state, so they give the right result only when reached through paint. The pixmap
 * function sizes an image by the same table and paints into it, and icon bundles two such images.
 * The table is built on first use and is read-only afterwards.
 */
#include "app/style/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace kx57::Symbols {

namespace {

// Each glyph draws in a box `aspect` wide and 1 tall, with the painter already
// scaled; the pen is the glyph's colour at a stroke of 0.1.
struct Glyph {
    // Width divided by height. Both the natural size and the fit into a box follow from it, so a
    // change must go along with the x coordinates the glyph draws at.
    double aspect;
    // May leave the transform or the pen changed, since paint saves the painter before the call
    // and restores it after.
    std::function<void(QPainter&)> draw;
};

constexpr double stroke = 0.1;

// Takes the colour from the pen because paint sets no brush. The path gets no outline, so a filled
// shape ends exactly at its coordinates, while a stroked one reaches 0.05 beyond them.
void fill(QPainter& p, const QPainterPath& path) { p.fillPath(path, p.pen().color()); }

// Returns the closed outline without drawing it, so that a caller can fill it or, as "shift" does,
// stroke it.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // The first point has to be a moveTo: a lineTo on an empty path would add an edge from the
    // origin.
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// Draws an open line as a single path, so the corners get the pen's round join. It needs the
// painter to have no brush, which would otherwise fill the area between the ends.
void polyline(QPainter& p, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    p.drawPath(path);
}

// A window frame with a sidebar on the left or the right and three list lines in it.
void sidebar(QPainter& p, bool right)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.06, 0.14, 1.18, 0.72), 0.12, 0.12);
    p.drawPath(frame);
    // The two variants mirror each other about the frame's middle, x = 0.65: the dividers at 0.45
    // and 0.85, the list lines at 0.17 to 0.33 and 0.97 to 1.13.
    const double divider = right ? 0.85 : 0.45;
    const double lines = right ? 0.97 : 0.17;
    p.drawLine(QPointF(divider, 0.14), QPointF(divider, 0.86));
    for (double y : {0.32, 0.45, 0.58})
        p.drawLine(QPointF(lines, y), QPointF(lines + 0.16, y));
}

// The angle is the direction the arrow points in, in radians. As y grows downwards, 0 is right, pi
// is left and -pi/2 is up.
void arrowHead(QPainter& p, QPointF tip, double angle, double length)
{
    // An open arrow head: two strokes back from the tip at ±40°.
    const double spread = 40.0 * std::numbers::pi / 180.0;
    for (double side : {-1.0, 1.0}) {
        // Adding pi turns from the pointing direction back along the shaft. For a tip at (0.9,
        // 0.5), angle 0 and length 0.32, the strokes end near (0.65, 0.71) and (0.65, 0.29).
        const double a = angle + std::numbers::pi + side * spread;
        p.drawLine(tip, tip + QPointF(std::cos(a) * length, std::sin(a) * length));
    }
}

// A leftward arrow along the top whose tail turns down and back.
void uturn(QPainter& p)
{
    QPainterPath path;
    path.moveTo(0.18, 0.38);
    path.lineTo(0.62, 0.38);
    // Qt counts arc angles counterclockwise from three o'clock, so this half circle runs clockwise
    // from the top (0.64, 0.38) through the right side to the bottom (0.64, 0.82). arcTo itself
    // joins the shaft's end at 0.62 to the arc's start.
    path.arcTo(QRectF(0.42, 0.38, 0.44, 0.44), 90, -180);
    path.lineTo(0.4, 0.82);
    p.drawPath(path);
    arrowHead(p, QPointF(0.16, 0.38), std::numbers::pi, 0.24);
}

// Draws the lens and handle only. The lens is centred on (0.39, 0.39), and the plus and minus
// signs of the two callers are placed around that point.
void magnifier(QPainter& p)
{
    p.drawEllipse(QRectF(0.08, 0.08, 0.62, 0.62));
    QPen pen = p.pen();
    pen.setWidthF(stroke * 1.4);
    p.setPen(pen);
    p.drawLine(QPointF(0.62, 0.62), QPointF(0.92, 0.92));
    // Back to the normal width, or the sign that a caller draws next would come out as thick as
    // the handle.
    pen.setWidthF(stroke);
    p.setPen(pen);
}

// The keys are views of string literals, which live as long as the program, so a lookup needs no
// string of its own. The map keeps them sorted, and that order is what names() returns.
const std::map<std::string_view, Glyph>& glyphs()
{
    static const std::map<std::string_view, Glyph> table{
        {"triangle.fill", {1.1, [](QPainter& p) { fill(p, polygon({{0.55, 0.1}, {1.02, 0.9}, {0.08, 0.9}})); }}},
        {"arrowtriangle.left.fill", {1.0, [](QPainter& p) { fill(p, polygon({{0.12, 0.5}, {0.85, 0.1}, {0.85, 0.9}})); }}},
        {"arrowtriangle.right.fill", {1.0, [](QPainter& p) { fill(p, polygon({{0.88, 0.5}, {0.15, 0.1}, {0.15, 0.9}})); }}},
        {"arrowtriangle.down.fill", {1.0, [](QPainter& p) { fill(p, polygon({{0.5, 0.88}, {0.1, 0.15}, {0.9, 0.15}})); }}},
        {"battery.100percent",
         {1.9,
          [](QPainter& p) {
              QPainterPath body;
              body.addRoundedRect(QRectF(0.05, 0.2, 1.6, 0.6), 0.14, 0.14);
              p.drawPath(body);
              QPainterPath charge;
              // Inset by 0.11 from the body on every side. The body's stroke takes 0.05 of that,
              // which leaves a visible gap of 0.06.
              charge.addRoundedRect(QRectF(0.16, 0.31, 1.38, 0.38), 0.06, 0.06);
              fill(p, charge);
              QPainterPath cap;
              // Starts at 1.7, where the outer edge of the body's stroke ends (1.65 plus half of
              // 0.1), so the two touch without overlapping.
              cap.addRoundedRect(QRectF(1.7, 0.38, 0.12, 0.24), 0.05, 0.05);
              fill(p, cap);
          }}},
        {"sidebar.left", {1.3, [](QPainter& p) { sidebar(p, false); }}},
        {"sidebar.right", {1.3, [](QPainter& p) { sidebar(p, true); }}},
        {"link",
         {1.0,
          [](QPainter& p) {
              // Two rounded links on a diagonal.
              p.save();
              // Puts the origin in the middle of the box, so that the rotation turns the links
              // about their common centre. Lying flat they span 1.04 and would not fit the width;
              // on the diagonal they do.
              p.translate(0.5, 0.5);
              p.rotate(-45);
              QPainterPath a, b;
              // The radius of 0.16 is half the height, which makes the ends full half circles. The
              // two links overlap between x = -0.08 and 0.08.
              a.addRoundedRect(QRectF(-0.52, -0.16, 0.6, 0.32), 0.16, 0.16);
              b.addRoundedRect(QRectF(-0.08, -0.16, 0.6, 0.32), 0.16, 0.16);
              p.drawPath(a);
              p.drawPath(b);
              p.restore();
          }}},
        {"chevron.left.forwardslash.chevron.right",
         {1.35,
          [](QPainter& p) {
              polyline(p, {{0.35, 0.22}, {0.08, 0.5}, {0.35, 0.78}});
              polyline(p, {{1.0, 0.22}, {1.27, 0.5}, {1.0, 0.78}});
              p.drawLine(QPointF(0.78, 0.12), QPointF(0.57, 0.88));
          }}},
        {"terminal",
         {1.25,
          [](QPainter& p) {
              QPainterPath frame;
              frame.addRoundedRect(QRectF(0.06, 0.12, 1.13, 0.76), 0.14, 0.14);
              p.drawPath(frame);
              polyline(p, {{0.26, 0.34}, {0.42, 0.48}, {0.26, 0.62}});
              p.drawLine(QPointF(0.52, 0.66), QPointF(0.8, 0.66));
          }}},
        {"waveform.path",
         {1.25,
          [](QPainter& p) {
              polyline(p, {{0.05, 0.5},
                           {0.2, 0.5},
                           {0.3, 0.25},
                           {0.42, 0.8},
                           {0.54, 0.1},
                           {0.66, 0.9},
                           {0.78, 0.3},
                           {0.9, 0.65},
                           {1.0, 0.5},
                           {1.2, 0.5}});
          }}},
        {"tablecells",
         {1.25,
          [](QPainter& p) {
              QPainterPath frame;
              frame.addRoundedRect(QRectF(0.06, 0.14, 1.13, 0.72), 0.1, 0.1);
              p.drawPath(frame);
              p.drawLine(QPointF(0.06, 0.5), QPointF(1.19, 0.5));
              p.drawLine(QPointF(0.44, 0.14), QPointF(0.44, 0.86));
              p.drawLine(QPointF(0.81, 0.14), QPointF(0.81, 0.86));
          }}},
        {"clock",
         {1.0,
          [](QPainter& p) {
              p.drawEllipse(QRectF(0.07, 0.07, 0.86, 0.86));
              polyline(p, {{0.5, 0.24}, {0.5, 0.5}, {0.7, 0.62}});
          }}},
        {"arrow.uturn.backward", {1.0, uturn}},
        {"arrow.hook.left",
         {1.0,
          [](QPainter& p) {
              // The U-turn upside down: a leftward arrow whose tail hooks up, as on a Return key.
              p.translate(0, 1);
              // Together with the shift by 1, this maps y to 1 - y: the arrow's shaft moves from
              // 0.38 to 0.62 and the tail's end from 0.82 to 0.18.
              p.scale(1, -1);
              uturn(p);
          }}},
        {"arrow.right",
         {1.0,
          [](QPainter& p) {
              p.drawLine(QPointF(0.1, 0.5), QPointF(0.88, 0.5));
              arrowHead(p, QPointF(0.9, 0.5), 0, 0.32);
          }}},
        {"doc.text",
         {0.82,
          [](QPainter& p) {
              QPainterPath page;
              page.moveTo(0.08, 0.1);
              page.lineTo(0.5, 0.1);
              page.lineTo(0.74, 0.34);
              page.lineTo(0.74, 0.9);
              page.lineTo(0.08, 0.9);
              page.closeSubpath();
              p.drawPath(page);
              // The two inner edges of the folded corner; the page outline already has the
              // slanting one.
              polyline(p, {{0.5, 0.1}, {0.5, 0.34}, {0.74, 0.34}});
              for (double y : {0.52, 0.64, 0.76})
                  p.drawLine(QPointF(0.2, y), QPointF(0.62, y));
          }}},
        {"sparkle",
         {1.0,
          [](QPainter& p) {
              // A four-pointed star with pinched sides.
              QPainterPath star;
              star.moveTo(0.5, 0.04);
              // The control points lie just 0.06 from the centre on each axis, and this pulls the
              // sides inwards. Moving them outwards makes the star fatter.
              star.quadTo(0.56, 0.44, 0.96, 0.5);
              star.quadTo(0.56, 0.56, 0.5, 0.96);
              star.quadTo(0.44, 0.56, 0.04, 0.5);
              star.quadTo(0.44, 0.44, 0.5, 0.04);
              fill(p, star);
          }}},
        {"folder",
         {1.2,
          [](QPainter& p) {
              QPainterPath path;
              path.moveTo(0.06, 0.22);
              path.lineTo(0.42, 0.22);
              path.lineTo(0.52, 0.32);
              path.lineTo(1.14, 0.32);
              path.lineTo(1.14, 0.84);
              path.lineTo(0.06, 0.84);
              path.closeSubpath();
              p.drawPath(path);
              p.drawLine(QPointF(0.06, 0.44), QPointF(1.14, 0.44));
          }}},
        {"square.and.arrow.up",
         {0.9,
          [](QPainter& p) {
              // The top edge stays open between x = 0.3 and 0.6 to let the arrow's shaft at 0.45
              // through.
              polyline(p, {{0.3, 0.42}, {0.1, 0.42}, {0.1, 0.94}, {0.8, 0.94}, {0.8, 0.42}, {0.6, 0.42}});
              p.drawLine(QPointF(0.45, 0.08), QPointF(0.45, 0.66));
              arrowHead(p, QPointF(0.45, 0.06), -std::numbers::pi / 2, 0.22);
          }}},
        {"arrow.counterclockwise",
         {1.0,
          [](QPainter& p) {
              QPainterPath arc;
              // Starts the path on the circle; arcTo alone would first draw a line from the
              // origin. The sweep of 290 degrees from 110 ends at 40, leaving a gap of 70 degrees
              // at the top.
              arc.arcMoveTo(QRectF(0.12, 0.12, 0.76, 0.76), 110);
              arc.arcTo(QRectF(0.12, 0.12, 0.76, 0.76), 110, 290);
              p.drawPath(arc);
              const QPointF start = arc.pointAtPercent(0);
              fill(p, polygon({start + QPointF(-0.16, -0.04), start + QPointF(0.12, -0.16), start + QPointF(0.1, 0.14)}));
          }}},
        {"plus",
         {1.0,
          [](QPainter& p) {
              p.drawLine(QPointF(0.5, 0.12), QPointF(0.5, 0.88));
              p.drawLine(QPointF(0.12, 0.5), QPointF(0.88, 0.5));
          }}},
        {"arrow.left.arrow.right",
         {1.1,
          [](QPainter& p) {
              p.drawLine(QPointF(0.1, 0.34), QPointF(0.98, 0.34));
              arrowHead(p, QPointF(0.08, 0.34), std::numbers::pi, 0.22);
              p.drawLine(QPointF(0.12, 0.7), QPointF(1.0, 0.7));
              arrowHead(p, QPointF(1.02, 0.7), 0, 0.22);
          }}},
        {"chevron.down", {1.0, [](QPainter& p) { polyline(p, {{0.16, 0.34}, {0.5, 0.68}, {0.84, 0.34}}); }}},
        {"chevron.right", {1.0, [](QPainter& p) { polyline(p, {{0.34, 0.16}, {0.68, 0.5}, {0.34, 0.84}}); }}},
        {"ellipsis",
         {1.0,
          [](QPainter& p) {
              for (double x : {0.17, 0.5, 0.83}) {
                  QPainterPath dot;
                  dot.addEllipse(QPointF(x, 0.5), 0.085, 0.085);
                  fill(p, dot);
              }
          }}},
        {"stop.fill",
         {1.0,
          [](QPainter& p) {
              QPainterPath square;
              square.addRoundedRect(QRectF(0.16, 0.16, 0.68, 0.68), 0.1, 0.1);
              fill(p, square);
          }}},
        {"play.fill", {1.0, [](QPainter& p) { fill(p, polygon({{0.22, 0.1}, {0.88, 0.5}, {0.22, 0.9}})); }}},
        {"return",
         {1.0,
          [](QPainter& p) {
              polyline(p, {{0.86, 0.18}, {0.86, 0.62}, {0.16, 0.62}});
              arrowHead(p, QPointF(0.14, 0.62), std::numbers::pi, 0.24);
          }}},
        {"shift",
         {0.9,
          [](QPainter& p) {
              // The outlined upward arrow of the Shift key.
              p.drawPath(polygon({{0.45, 0.06}, {0.86, 0.5}, {0.64, 0.5}, {0.64, 0.92}, {0.26, 0.92}, {0.26, 0.5},
                                  {0.04, 0.5}}));
          }}},
        {"xmark",
         {1.0,
          [](QPainter& p) {
              p.drawLine(QPointF(0.2, 0.2), QPointF(0.8, 0.8));
              p.drawLine(QPointF(0.8, 0.2), QPointF(0.2, 0.8));
          }}},
        {"plus.magnifyingglass",
         {1.0,
          [](QPainter& p) {
              magnifier(p);
              p.drawLine(QPointF(0.39, 0.26), QPointF(0.39, 0.52));
              p.drawLine(QPointF(0.26, 0.39), QPointF(0.52, 0.39));
          }}},
        {"minus.magnifyingglass",
         {1.0,
          [](QPainter& p) {
              magnifier(p);
              p.drawLine(QPointF(0.26, 0.39), QPointF(0.52, 0.39));
          }}},
        {"questionmark.circle",
         {1.0,
          [](QPainter& p) {
              p.drawEllipse(QRectF(0.07, 0.07, 0.86, 0.86));
              QPainterPath hook;
              hook.moveTo(0.36, 0.38);
              // Runs clockwise from the left side over the top and ends a little right of the
              // bottom, near (0.55, 0.49), from where the line leads down to the stem's end above
              // the dot.
              hook.arcTo(QRectF(0.36, 0.24, 0.28, 0.26), 180, -250);
              hook.lineTo(0.5, 0.6);
              p.drawPath(hook);
              QPainterPath dot;
              dot.addEllipse(QPointF(0.5, 0.73), 0.05, 0.05);
              fill(p, dot);
          }}},
    };
    return table;
}

} // namespace

// The names in sorted order, collected once from the table, so a glyph added there appears here by
// itself. The views stay valid for the whole run.
const std::vector<std::string_view>& names()
{
    static const std::vector<std::string_view> list = [] {
        std::vector<std::string_view> result;
        for (const auto& [name, glyph] : glyphs())
            result.push_back(name);
        return result;
    }();
    return list;
}

// Matches the exact name. Useful to ask beforehand, since paint skips an unknown name silently.
bool has(std::string_view name) { return glyphs().count(name) > 0; }

// The height is the point size and the width follows the glyph: "battery.100percent" at 10 gives
// 19 by 10. An unknown name gets a square, so a layout still has a usable size.
QSizeF size(std::string_view name, double pointSize)
{
    const auto found = glyphs().find(name);
    const double aspect = found == glyphs().end() ? 1.0 : found->second.aspect;
    return QSizeF(pointSize * aspect, pointSize);
}

// Fits the glyph into the box with its proportions kept and centres it in the spare room. The
// caller's painter comes back with its state unchanged.
void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color)
{
    const auto found = glyphs().find(name);
    // An empty box would give a scale of zero or less, so it is turned away together with unknown
    // names before the painter is touched.
    if (found == glyphs().end() || box.isEmpty())
        return;
    const Glyph& glyph = found->second;
    // The tighter side decides. In a 20 by 20 box a glyph of aspect 1.25 gets min(20, 16) = 16, so
    // it is 20 wide and 16 tall, with 2 left free above and below.
    const double scale = std::min(box.height(), box.width() / glyph.aspect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Has to come before the scaling, as the offset is in the box's units and would otherwise be
    // multiplied by the scale.
    painter.translate(box.center().x() - glyph.aspect * scale / 2, box.center().y() - scale / 2);
    painter.scale(scale, scale);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // A brush left on the caller's painter would fill the frames, circles and open lines that are
    // meant as outlines.
    painter.setBrush(Qt::NoBrush);
    glyph.draw(painter);
    painter.restore();
}

// The point size is in logical units and the ratio only adds pixels. With an unknown name the
// result is a fully transparent square.
QPixmap pixmap(std::string_view name, double pointSize, const QColor& color, qreal devicePixelRatio)
{
    const QSizeF box = size(name, pointSize);
    // Rounds up so that a fractional edge is not cut off: "tablecells" at 13 is 16.25 wide and
    // gets 17 pixels at ratio 1, 33 at ratio 2. The minimum of 1 keeps the pixmap from being null
    // for tiny sizes.
    QPixmap image(std::max(1, int(std::ceil(box.width() * devicePixelRatio))),
                  std::max(1, int(std::ceil(box.height() * devicePixelRatio))));
    // Set before the painter opens, so that it works in logical units and the box can be passed on
    // unscaled.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, and the glyph covers only part of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, name, QRectF(QPointF(0, 0), box), color);
    return image;
}

// Holds the symbol at the same logical size for normal and double-density screens. The colour is
// fixed in the pixels, so another colour needs a new icon.
QIcon icon(std::string_view name, double pointSize, const QColor& color)
{
    QIcon result;
    result.addPixmap(pixmap(name, pointSize, color, 1.0));
    result.addPixmap(pixmap(name, pointSize, color, 2.0));
    return result;
}

} // namespace kx57::Symbols
