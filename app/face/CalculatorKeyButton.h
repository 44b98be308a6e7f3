#pragma once

#include "app/model/CalculatorKey.h"
#include "app/paint/DrawnAhead.h"
#include "app/paint/PaintCache.h"

#include <QAbstractButton>
#include <QPointer>

namespace kx57 {

class AppModel;

// The cap of one calculator key. A click first ends any text editing, so that
// later hardware keys reach the keyboard router, then presses the key.
class CalculatorKeyButton : public QAbstractButton {
    Q_OBJECT

public:
    CalculatorKeyButton(AppModel& model, CalculatorKey key, bool small, QWidget* parent = nullptr);

    const CalculatorKey& key() const { return key_; }
    bool small() const { return small_; }
    // Lit while its layer is armed: only 2nd and ALPHA ever are.
    bool active() const;
    // The tooltip: the title, and " · 2nd: " with the 2nd label when there is one.
    static QString helpText(const CalculatorKey& key);
    // The shortcut badge's text: the modifier that reveals and triggers
    // shortcuts, then the key's shortcut. That modifier is Ctrl here, so the
    // badge names it instead of the Command glyph ⌘, which no Linux keyboard has.
    static QString badgeText(const CalculatorKey& key);
    static QString modifierPrefix() { return QStringLiteral("Ctrl+"); }

    static constexpr double columnWidth = 61.6;
    static constexpr double smallCapHeight = 27;
    static constexpr double normalCapHeight = 31;
    double capHeight() const { return small_ ? smallCapHeight : normalCapHeight; }
    // Room around the cap inside the button for its shadow and its sinking.
    static constexpr double sideMargin = 1;
    static constexpr double topMargin = 1;
    static constexpr double bottomMargin = 5;

    void setScale(qreal scale);

    // Ends editing in whatever text view has focus.
    static void endTextEditing();

    // The key's pictures, one per look (lit, held).
    const PaintCache& paintCache() const { return cache_; }
    // Whether the first picture came from another thread, drawn while the
    // window was still on its way to the screen.
    bool firstPictureDrawnAhead() const { return ahead_.taken(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Starts the first pictures of this key and of every sibling key not yet
    // painted, on a pool thread.
    void drawSiblingsAhead();

    QPointer<AppModel> model_;
    CalculatorKey key_;
    bool small_;
    qreal scale_ = 1;
    PaintCache cache_;
    DrawnAhead ahead_;
};

} // namespace kx57
