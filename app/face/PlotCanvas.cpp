/*
 * Draws the model's enabled functions over its graph window and turns left presses and drags into
 * trace positions written back to the model. A model change arrives in follow, which compares a
 * fresh Look with the remembered one and repaints only when they differ; look narrows the
 * variables to those the expressions may read, found through NameIndex. paintEvent does not use
 * the Look: it reads the model again, samples the curves on its own thread and hands only the
 * drawing to a pool thread. Drawing and tracing share one set of unscaled coordinates, so both
 * divide widget pixels by scale_.
 */
#include "app/face/PlotCanvas.h"

#include "app/model/AppModel.h"
#include "app/paint/PoolThread.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"
#include "base/Unicode.h"
#include "core/engine/GraphSampler.h"
#include "core/engine/NumberFormatter57.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>

namespace kx57 {

PlotCanvas::PlotCanvas(AppModel& model, bool lcd, QWidget* parent) : QWidget(parent), model_(&model), lcd_(lcd)
{
    // Nothing here fills the background, so Qt has to keep drawing what lies behind; declared
    // opaque, the canvas would show stale pixels between the curves.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setAccessibleName(accessibilityText());
    setCursor(Qt::CrossCursor);
    connect(&model, &AppModel::changed, this, &PlotCanvas::follow);
}

namespace {

// ASCII only, whatever the locale.
std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// std::isalnum would depend on the locale and is undefined for a negative char, so the ranges are
// spelled out.
bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Which variables expressions can read. In ASCII text every name the engine
// reads a variable by ends a run of letters, digits and "_", and a lower-case
// letter and "ans" in any case name their upper-case variable too: a variable
// whose name ends no run, in any case, is not read. Other text may read any.
class NameIndex {
public:
    // Cuts each expression into its runs of word characters and keeps them lowered, reversed and
    // sorted: "2*sin(Ab)" leaves "2", "ba" and "nis". One expression with other than ASCII text
    // ends the work, and mayRead then answers true for every name.
    explicit NameIndex(const std::vector<std::string>& expressions)
    {
        for (const std::string& expression : expressions) {
            if (!Unicode::isAscii(expression)) {
                any_ = true;
                return;
            }
            std::size_t start = 0;
            // Goes one step past the last character, so that a run reaching the end of the text is
            // closed like one before an operator.
            for (std::size_t i = 0; i <= expression.size(); ++i) {
                if (i < expression.size() && isWordCharacter(expression[i]))
                    continue;
                if (i > start) {
                    // Reversed, so that the runs ending with a name sort together.
                    std::string run = lowered(std::string_view(expression).substr(start, i - start));
                    std::reverse(run.begin(), run.end());
                    runs_.push_back(std::move(run));
                }
                start = i + 1;
            }
        }
        std::sort(runs_.begin(), runs_.end());
    }

    // Errs towards true: a name counted without need costs a repaint, while a missed one would
    // leave an outdated curve on screen.
    bool mayRead(std::string_view name) const
    {
        if (any_ || name.empty() || !Unicode::isAscii(name))
            return true;
        std::string key = lowered(name);
        std::reverse(key.begin(), key.end());
        // The stored runs that begin with key stand together, and lower_bound gives the first run
        // not less than key, so looking at that one run decides. For the variable "B" the key is
        // "b", and the run "AB", stored as "ba", is found.
        const auto found = std::lower_bound(runs_.begin(), runs_.end(), key);
        return found != runs_.end() && found->starts_with(key);
    }

private:
    bool any_ = false;
    std::vector<std::string> runs_;
};

} // namespace

// Gathers what the picture takes from the model, so that two equal results need no repaint. It is
// not const because it renews reads_ on the way; without a model it returns the default Look.
PlotCanvas::Look PlotCanvas::look()
{
    Look look;
    if (!model_)
        return look;
    const AppModel& model = *model_;
    look.window = model.window();
    look.functions = model.functions();
    look.trace = model.trace();
    look.traceX = model.traceX();
    look.traceFunction = model.traceFunction();

    // The expressions drawn or traced, and of the variables those that they read.
    std::vector<std::string> evaluated;
    for (const GraphFunction& function : look.functions)
        if (function.enabled && !function.expression.empty())
            evaluated.push_back(function.expression);
    // A disabled function can still be traced, so its expression counts here as well. One that is
    // both drawn and traced is listed twice, which does not change the names found.
    if (look.trace && look.traceFunction >= 0 && look.traceFunction < static_cast<std::int64_t>(look.functions.size()))
        evaluated.push_back(look.functions[static_cast<std::size_t>(look.traceFunction)].expression);
    if (evaluated.empty())
        return look;
    const VariableTable& variables = model.variables();
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past a shorter names list.
    const bool sameNames = reads_ && reads_->names.size() == variables.size() &&
                           std::equal(variables.begin(), variables.end(), reads_->names.begin(),
                                      [](const auto& variable, const std::string& name) { return variable.first == name; });
    if (!reads_ || reads_->expressions != evaluated || !sameNames) {
        // Only when the expressions or the names change, not their values.
        Reads reads;
        const NameIndex index(evaluated);
        for (const auto& [name, value] : variables) {
            reads.names.push_back(name);
            if (index.mayRead(name))
                reads.read.push_back(name);
        }
        reads.expressions = std::move(evaluated);
        reads_ = std::move(reads);
    }
    VariableTable read;
    // The lookup by at cannot miss: the names in read come from a table whose names were either
    // just listed or found equal to the present ones.
    for (const std::string& name : reads_->read)
        read.emplace(name, variables.at(name));
    // Set only when something is evaluated. With no curve and no trace, a new variable value or
    // angle mode leaves the Look equal and causes no repaint.
    look.scope.emplace(std::move(read), model.angleMode());
    return look;
}

void PlotCanvas::follow(ChangeSet changes)
{
    if (!changes.hasAny({Part::graph, Part::calculator}))
        return;
    // Hidden, it draws nothing, and shown again it draws anew: no need to
    // keep what it shows (the functions and variables can be large).
    if (!isVisible()) {
        shown_.reset();
        reads_.reset();
        return;
    }
    if (Styling::remember(shown_, std::optional<Look>(look())))
        update();
}

// Takes a new base for follow to compare with, since the old one was dropped if the model changed
// while the canvas was hidden.
void PlotCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shown_ = look();
}

void PlotCanvas::setScale(qreal scale)
{
    // Zero, negative values and NaN all fail the test and become 1, as painting and tracing divide
    // by scale_.
    scale_ = scale > 0 ? scale : 1;
    update();
}

QString PlotCanvas::accessibilityText()
{
    return QStringLiteral("Graph of enabled functions. Drag to trace coordinates.");
}

// With x from -10 to 10 and a width of 200, x = 5 lands at 200 * 15 / 20 = 150. Widget coordinates
// grow downwards, so y is taken from the height: yMax maps to 0 and yMin to h. Both spans are
// divisors, and paintEvent calls this only after window.isValid().
QPointF PlotCanvas::map(const GraphWindow& window, const QSizeF& size, double x, double y)
{
    const double w = size.width();
    const double h = size.height();
    return QPointF(w * (x - window.xMin) / (window.xMax - window.xMin),
                   h - h * (y - window.yMin) / (window.yMax - window.yMin));
}

// Contacts beyond the edges stay on the window's limits. For a window from -10 to 10 and a width
// of 200, x = 50 gives r = 0.25 and the result -5, and x = 250 gives r = 1 and the result 10. A
// canvas without width gives 0 / 0 at its left edge, which the negated test sends to xMin.
double PlotCanvas::traceXAt(const GraphWindow& window, double width, double x)
{
    double r = x / width;
    if (!(r > 0)) // negative, zero or not a number
        r = 0;
    else if (r > 1)
        r = 1;
    return window.xMin + r * (window.xMax - window.xMin);
}

// Where the function has no value at the trace x the line stays, with "undefined" for Y, so
// dragging across a gap does not make the box vanish.
std::optional<QString> PlotCanvas::readout() const
{
    if (!model_ || !model_->trace())
        return std::nullopt;
    const auto& functions = model_->functions();
    const std::int64_t index = model_->traceFunction();
    if (index < 0 || index >= static_cast<std::int64_t>(functions.size()))
        return std::nullopt;
    const double x = model_->traceX();
    const std::optional<double> y = model_->graphValue(functions[static_cast<std::size_t>(index)], x);
    const std::string yText = y ? NumberFormatter57::string(*y) : std::string("undefined");
    return QStringLiteral("X=%1   Y=%2")
        .arg(QString::fromStdString(NumberFormatter57::string(x)), QString::fromStdString(yText));
}

void PlotCanvas::paintEvent(QPaintEvent*)
{
    if (!model_)
        return;
    // What is drawn is taken from the model here; the drawing, most of the
    // painting of a resize step, runs on a pool thread, where its fills do
    // not each wait for the pool.
    const GraphWindow window = model_->window();
    struct Curve {
        QColor color;
        std::vector<GraphSegment> segments;
    };
    std::vector<Curve> curves;
    std::optional<std::pair<double, double>> traced;
    // With an invalid window curves and traced stay empty and the grid and axes are skipped too;
    // the read-out below does not depend on this.
    if (window.isValid()) {
        for (const GraphFunction& function : model_->functions()) {
            if (!function.enabled || function.expression.empty())
                continue;
            curves.push_back(Curve{lcd_ ? Palette::lcdInk() : Palette::curve(function.colorIndex),
                                   GraphSampler::sample(function.expression, window, model_->variables(),
                                                        model_->angleMode(), sampleCount())});
        }
        const auto& functions = model_->functions();
        const std::int64_t index = model_->traceFunction();
        // A trace point without a value leaves traced empty: the marker and its dashed line
        // disappear while the read-out says "undefined".
        if (model_->trace() && index >= 0 && index < static_cast<std::int64_t>(functions.size()))
            if (const auto y = model_->graphValue(functions[static_cast<std::size_t>(index)], model_->traceX()))
                traced.emplace(model_->traceX(), *y);
    }
    const std::optional<QString> text = readout();
    // These copies let the drawing below run without touching the widget's fields or the model
    // from another thread. It refers to locals of this method, so it has to be finished before
    // paintEvent returns.
    const qreal scale = scale_;
    const bool lcd = lcd_;
    // The size in units before scaling: 480 pixels at a scale of 2 are 240 units, which
    // painter.scale then stretches back to 480.
    const QSizeF size(width() / scale_, height() / scale_);

    QPainter painter(this);
    paintOnPoolThread(painter, *this, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(scale, scale);
        const double w = size.width();
        const double h = size.height();
        // Curves and the trace point can lie far above or below the window; the clip cuts them off
        // at the canvas edge.
        painter.setClipRect(QRectF(QPointF(0, 0), size));

        if (window.isValid()) {
            const QColor grid =
                lcd ? Palette::withOpacity(Palette::lcdInk(), 0.12) : Palette::withOpacity(Palette::line(), 0.7);
            const QColor axes =
                lcd ? Palette::withOpacity(Palette::lcdInk(), 0.5) : Palette::withOpacity(Palette::ink(), 0.35);

            // Eleven lines each way cut the canvas into tenths, whatever range the window covers,
            // so a line need not fall on a round value.
            QPainterPath gridPath;
            for (int i = 0; i <= 10; ++i) {
                gridPath.moveTo(w * i / 10, 0);
                gridPath.lineTo(w * i / 10, h);
                gridPath.moveTo(0, h * i / 10);
                gridPath.lineTo(w, h * i / 10);
            }
            painter.strokePath(gridPath, QPen(grid, 0.6));

            // An axis outside the window needs no test, as it maps beyond the clip: for x from 2
            // to 12 the vertical axis lands at -w / 5.
            QPainterPath axesPath;
            axesPath.moveTo(map(window, size, 0, window.yMin));
            axesPath.lineTo(map(window, size, 0, window.yMax));
            axesPath.moveTo(map(window, size, window.xMin, 0));
            axesPath.lineTo(map(window, size, window.xMax, 0));
            painter.strokePath(axesPath, QPen(axes, 1));

            for (const Curve& curve : curves) {
                QPen pen(curve.color, lcd ? 1.25 : 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                // Each segment is a path of its own, so no line joins the end of one to the start
                // of the next.
                for (const GraphSegment& segment : curve.segments) {
                    if (segment.size() < 2)
                        continue;
                    QPainterPath path;
                    path.moveTo(map(window, size, segment.front().x, segment.front().y));
                    for (std::size_t i = 1; i < segment.size(); ++i)
                        path.lineTo(map(window, size, segment[i].x, segment[i].y));
                    painter.strokePath(path, pen);
                }
            }

            if (traced) {
                const QPointF at = map(window, size, traced->first, traced->second);
                QPen dash(Palette::withOpacity(Palette::ink(), 0.3), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
                dash.setDashPattern({3, 3}); // in units of the pen width, which is 1
                dash.setMiterLimit(10);
                painter.setPen(dash);
                // The line needs only x and spans the whole height; the dot is left out unless
                // both mapped coordinates are finite.
                painter.drawLine(QPointF(at.x(), 0), QPointF(at.x(), h));
                painter.setPen(Qt::NoPen);
                painter.setBrush(lcd ? Palette::lcdInk() : Palette::orange());
                if (std::isfinite(at.x()) && std::isfinite(at.y()))
                    painter.drawEllipse(at, 4, 4);
            }
        }

        // Drawn last, over the curves in the lower left corner, on a nearly opaque box that keeps
        // the text readable.
        if (text) {
            const QFont font = Fonts::mono(lcd ? 8 : 10);
            const QFontMetricsF metrics(font);
            const double margin = 5;
            const QSizeF box(metrics.horizontalAdvance(*text) + 2 * margin, metrics.height() + 2 * margin);
            const QRectF rect(QPointF(0, h - box.height()), box);
            painter.fillRect(rect, Palette::withOpacity(lcd ? Palette::lcd() : Palette::paper(), 0.9));
            painter.setFont(font);
            painter.setPen(lcd ? Palette::lcdInk() : Palette::ink());
            painter.drawText(rect.adjusted(margin, margin, -margin, -margin), Qt::AlignLeft | Qt::AlignVCenter, *text);
        }
    }, paintingThreads);
}

// Switches the trace on as well as moving it, so one click is enough. The contact and the width
// are both divided by the scale, which puts them in the same units.
void PlotCanvas::traceAt(double x)
{
    if (!model_)
        return;
    model_->setTrace(true);
    model_->setTraceX(traceXAt(model_->window(), width() / scale_, x / scale_));
}

void PlotCanvas::mousePressEvent(QMouseEvent* event)
{
    // QWidget's own handler ignores the event, which lets a press of another button go on to the
    // parent.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    traceAt(event->position().x());
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no button of its own, so the buttons held down are tested instead.
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    traceAt(event->position().x());
}

} // namespace kx57
