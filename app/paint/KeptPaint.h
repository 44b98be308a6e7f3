#pragma once

#include <QByteArray>
#include <QObject>
#include <QPixmap>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace kx57 {

// Keeps what a widget painted while its look stays the same and shows that
// in place of its own painting: a window resize repaints every widget, and
// text is slow to draw. What is kept is copied from the pixels a whole paint
// of the widget left, over what lies beneath it, so it suits widgets whose
// background does not change under them (labels on the paper or on a
// row's white).
class KeptPaint : public QObject {
public:
    using Look = std::function<QByteArray()>;
    // How far from its left edge the widget paints anything, or -1 when
    // that cannot be told: given, what is kept shows at any width that
    // leaves that much room (the look must then hold all the reach follows
    // from).
    using Reach = std::function<int()>;
    KeptPaint(QWidget& widget, Look look, Reach reach = {});
    // A label's look: its text, font, colours, alignment and margins.
    static KeptPaint* keep(QLabel& label);
    // A text field on a plain ground, while it is not being edited: its
    // text is drawn from the left, the same at any width it fits in.
    static KeptPaint* keep(QLineEdit& field);
    // A button drawn by the style (a style sheet, too) on a plain ground: its
    // text, icon, font, colours, style sheet and state.
    static KeptPaint* keep(QAbstractButton& button);

    // Paints kept, and paints shown from what was kept, since the start.
    int kept() const { return kept_; }
    int served() const { return served_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    Look look_;
    Reach reach_;
    QByteArray keptLook_;
    QPixmap picture_;
    int keptReach_ = 0; // how wide the widget must be to show what is kept
    int kept_ = 0;
    int served_ = 0;
};

} // namespace kx57
