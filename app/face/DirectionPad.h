#pragma once

#include "app/model/Direction.h"
#include "app/paint/PaintCache.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class QAbstractButton;
class QPainter;

namespace kx57 {

class AppModel;

// The round four-way pad beside the editing keys; its arrows call the model's
// arrow(). Its widget is the 84-pixel disc; the face draws the pad's shortcut
// badge, which hangs below the disc.
class DirectionPad : public QWidget {
    Q_OBJECT

public:
    explicit DirectionPad(AppModel& model, QWidget* parent = nullptr);

    static constexpr double diameter = 84;
    static constexpr double buttonSize = 23;

    void setScale(qreal scale);
    qreal scale() const { return scale_; }

    // The arrow button of a direction; its accessible name is the direction's
    // name ("up", "down", "left", "right").
    QAbstractButton* arrowButton(Direction direction) const;

    bool badgeVisible() const;
    static QString badgeText();
    // The badge centred at `centre` (pixels), over the lower edge of the discs.
    static void paintBadge(QPainter& painter, const QPointF& centre);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One arrow button for a direction showing the named symbol.
    void arrow(Direction direction, const char* symbol);
    void paintDiscs(QPainter& painter) const;
    void place();

    QPointer<AppModel> model_;
    qreal scale_ = 1;
    PaintCache cache_;
    std::array<QAbstractButton*, allDirections.size()> arrows_{}; // in the order of Direction
};

} // namespace kx57
