#pragma once

#include "app/model/ChangeSet.h"
#include "core/engine/AngleMode.h"
#include "core/engine/GraphWindow.h"
#include "core/engine/VariableTable.h"
#include "core/workspace/GraphFunction.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx57 {

class AppModel;

// The function plot of the model's enabled functions over its window, with grid,
// axes, the trace marker and a read-out; clicking or dragging traces. `lcd`
// selects the calculator-screen look, otherwise the studio look. It paints no
// background of its own.
class PlotCanvas : public QWidget {
    Q_OBJECT

public:
    PlotCanvas(AppModel& model, bool lcd, QWidget* parent = nullptr);

    bool lcd() const { return lcd_; }
    // Uniform scale of everything drawn (the calculator face is drawn scaled).
    void setScale(qreal scale);
    qreal scale() const { return scale_; }

    int sampleCount() const { return lcd_ ? 240 : 600; }

    // A point of the plane on a canvas of `size` pixels, y growing upwards.
    static QPointF map(const GraphWindow& window, const QSizeF& size, double x, double y);
    // The trace x for a contact `x` pixels from the left edge of a canvas `width` wide.
    static double traceXAt(const GraphWindow& window, double width, double x);

    // The read-out text while the trace is on and the traced function exists.
    std::optional<QString> readout() const;

    static QString accessibilityText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // What the plot draws of the model.
    struct Look {
        GraphWindow window{0, 0, 0, 0};
        std::vector<GraphFunction> functions;
        bool trace = false;
        double traceX = 0;
        std::int64_t traceFunction = 0;
        // While a curve or the trace is evaluated: the variables it reads.
        std::optional<std::pair<VariableTable, AngleMode>> scope;
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look look();
    void follow(ChangeSet changes = ChangeSet::all());
    void traceAt(double x);

    QPointer<AppModel> model_;
    bool lcd_;
    qreal scale_ = 1;
    std::optional<Look> shown_;
    // Which variables the evaluated expressions read, kept while the
    // expressions and the variables' names stay.
    struct Reads {
        std::vector<std::string> expressions;
        std::vector<std::string> names;
        std::vector<std::string> read;
    };
    std::optional<Reads> reads_;
};

} // namespace kx57
