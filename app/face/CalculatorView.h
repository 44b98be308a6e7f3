#pragma once

#include "app/model/CalculatorKey.h"
#include "app/model/ChangeSet.h"
#include "app/paint/Backdrop.h"
#include "app/paint/PaintCache.h"

#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

namespace kx57 {

class AppModel;
class CalculatorKeyButton;
class DirectionPad;
class LCDView;

// The calculator face: brand strip, the screen in its bezel, the graph keys,
// the editing keys beside the direction pad, the key grid and the shortcut
// hint, 390 pixels wide. Every key presses the model's key; the face keeps no
// state and redraws from the model. It can be drawn at a uniform scale
// (setScale), which the window uses when it is too small for the face.
class CalculatorView : public QWidget, public Backdrop {
    Q_OBJECT

public:
    explicit CalculatorView(AppModel& model, QWidget* parent = nullptr);
    ~CalculatorView() override;

    static constexpr double faceWidth = 390;
    // The height the root view assumes when it scales the face.
    static constexpr double nominalHeight = 895;

    // The face's own height in pixels at scale 1 (follows from the fonts).
    double naturalHeight() const { return height_; }
    void setScale(qreal scale);
    qreal scale() const { return scale_; }

    // The face's drop shadow: black at 23 %, blurred by 20 pixels, 18 pixels
    // down, for a face drawn in `face` (at any scale). It reaches beyond the
    // face, so the view holding the face paints it, behind its children.
    static void paintShadow(QPainter& painter, const QRectF& face, double naturalHeight);
    // Where that shadow falls for a face drawn in `face`.
    static QRectF shadowBox(const QRectF& face);
    // How far the shadow reaches beyond the face's sides (the shadow's offset
    // aside), in pixels.
    static constexpr double shadowReach = 30;

    // The hint under the keys.
    QString hintText() const;
    // The modifier named on the hint's key cap, as the badges name it.
    static QString hintKeyText();

    LCDView* lcd() const { return lcd_; }
    DirectionPad* pad() const { return pad_; }
    // Every key button in face order: graph keys, editing keys, then the grid.
    const std::vector<CalculatorKeyButton*>& keyButtons() const { return buttons_; }
    CalculatorKeyButton* keyButton(const QString& title) const;
    CalculatorKeyButton* keyButton(KeyId id) const { return byKey_[keyIndex(id)]; }

    QSize sizeHint() const override;

    // The shortcut badges of every key and of the pad, over everything else.
    void paintBadges(QPainter& painter) const;
    bool badgesShown() const;

    // How a key's shortcut badge is set: the modifier, then the shortcut,
    // each in its font, in a badge of `size` pixels.
    struct BadgeLayout {
        QString prefix, shortcut;
        QFont prefixFont, shortcutFont;
        double prefixWidth = 0;
        QSizeF size;
    };
    static BadgeLayout badgeLayout(const CalculatorKey& key);
    static constexpr int badgeFontSize = 12;
    static constexpr double badgePaddingX = 4.5;
    static constexpr double symbolEnlargement = 1.25;
    // At most this much less room between letters, in pixels, before a badge is set smaller.
    static constexpr double maximumBadgeTightening = 1;

    // The face's own surface (body, brand, bezel, key labels, hint), one
    // picture per hint text.
    const PaintCache& paintCache() const { return cache_; }
    const QPixmap& backdrop() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Column {
        CalculatorKeyButton* button;
        QRectF rect; // the whole key column, pixels
        QRectF cap;
    };

    // One key column: the label line above the cap button.
    CalculatorKeyButton* keyView(const CalculatorKey& key, bool small);
    void layoutFace();
    void paintSurface(QPainter& painter) const;
    int surfaceLook() const;
    // Repaints what a model change altered: the lit keys, the hint, the badges.
    void follow(ChangeSet changes = ChangeSet::all());

    QPointer<AppModel> model_;
    LCDView* lcd_ = nullptr;
    DirectionPad* pad_ = nullptr;
    QWidget* badges_ = nullptr;
    std::vector<CalculatorKeyButton*> buttons_;
    std::array<CalculatorKeyButton*, keyCount> byKey_{};
    std::vector<Column> columns_;
    QRectF brand_, bezel_, padRect_, hint_;
    double height_ = nominalHeight;
    qreal scale_ = 1;
    PaintCache cache_;
    bool shownShortcuts_ = false;
    bool shownSecond_ = false;
    bool shownAlpha_ = false;
};

} // namespace kx57
