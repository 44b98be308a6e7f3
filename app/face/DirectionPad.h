#pragma once

#include "app/face/PaintCache.h"

#include <QPointer>
#include <QString>
#include <QWidget>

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

    // One arrow button for a direction ("up", "down", "left", "right") showing
    // the named symbol.
    QAbstractButton* arrow(const QString& direction, const char* symbol);
    QAbstractButton* arrowButton(const QString& direction) const;

    bool badgeVisible() const;
    static QString badgeText();
    // The badge centred at `centre` (pixels), over the lower edge of the discs.
    static void paintBadge(QPainter& painter, const QPointF& centre);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintDiscs(QPainter& painter) const;
    void place();

    QPointer<AppModel> model_;
    qreal scale_ = 1;
    PaintCache cache_;
    QAbstractButton* up_ = nullptr;
    QAbstractButton* left_ = nullptr;
    QAbstractButton* right_ = nullptr;
    QAbstractButton* down_ = nullptr;
};

} // namespace kx57
