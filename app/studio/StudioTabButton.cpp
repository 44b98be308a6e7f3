/*
 * Measures and draws one tab from its symbol, its title and the selected flag. setSelected changes
 * that flag, which alters the title's weight, the colours and the underline, so it renews both the
 * layout and the picture. sizeHint and paintEvent must use the same font, gaps and symbol size, or
 * the title would be clipped or misplaced.
 */
#include "app/studio/StudioTabButton.h"

#include "app/paint/KeptPaint.h"
#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Symbols.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kx57 {

namespace {

const char* tabSymbol(StudioTab tab)
{
    switch (tab) {
    case StudioTab::notebook: return "chevron.left.forwardslash.chevron.right";
    case StudioTab::basic: return "terminal";
    case StudioTab::graph: return "waveform.path";
    case StudioTab::data: return "tablecells";
    case StudioTab::history: return "clock";
    }
    return "";
}

} // namespace

StudioTabButton::StudioTabButton(StudioTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab)
{
    // The length is passed along, so the bytes need no closing null.
    setText(QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size())));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A click does not change the look; that waits for setSelected.
    setCheckable(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tab looks the same until it is selected or left: its text is not
    // laid out anew on every frame of a window resize.
    new KeptPaint(*this, [this] {
        // Whatever changes the picture without changing the size belongs in this key, as the
        // selection and title do.
        QByteArray look;
        QDataStream(&look, QIODevice::WriteOnly) << selected_ << text();
        return look;
    });
}

void StudioTabButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    // The DemiBold title may be wider than the Normal one, so the layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

QFont StudioTabButton::titleFont() const { return Fonts::system(12, selected_ ? QFont::DemiBold : QFont::Normal); }

QSize StudioTabButton::sizeHint() const
{
    const QSizeF symbol = Symbols::size(tabSymbol(tab_), 12);
    const QFontMetrics titleMetrics(titleFont());
    const int width = static_cast<int>(std::ceil(symbol.width())) + 6 + titleMetrics.horizontalAdvance(text());
    // Below the label come a gap of 12 and the underline of 2: a 14 high symbol beside a 15 high
    // title gives 15 + 14 = 29.
    const int height = std::max(static_cast<int>(std::ceil(symbol.height())), titleMetrics.height()) + 12 + 2;
    return {width, height};
}

void StudioTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = selected_ ? Palette::ink() : Palette::muted();
    painter.setPen(colour);
    // Takes off what sizeHint added: a height of 29 leaves 15 for the label, and a 14 high symbol
    // starts at 0.5.
    const int labelHeight = height() - 12 - 2;
    const QSizeF symbol = Symbols::size(tabSymbol(tab_), 12);
    const int symbolWidth = static_cast<int>(std::ceil(symbol.width()));
    Symbols::paint(painter, tabSymbol(tab_), QRectF(0, (labelHeight - symbol.height()) / 2, symbol.width(), symbol.height()),
                   colour);
    painter.setFont(titleFont());
    painter.drawText(QRect(symbolWidth + 6, 0, width() - symbolWidth - 6, labelHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    if (selected_)
        painter.fillRect(QRect(0, height() - 2, width(), 2), Palette::orange());
}

} // namespace kx57
