/*
 * Breaks the text into at most two lines for a given width and draws them one line spacing apart.
 * The height for a width and the painting both call lines, so the height reported matches what is
 * drawn at that width.
 */
#include "app/widgets/TwoLineText.h"

#include <QPainter>
#include <QTextLayout>

#include <utility>

namespace kx57 {

TwoLineText::TwoLineText(QString text, QFont font, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TwoLineText::heightForWidth(int width) const
{
    return static_cast<int>(lines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TwoLineText::sizeHint() const
{
    return {200, heightForWidth(200)};
}

QSize TwoLineText::minimumSizeHint() const
{
    return {20, QFontMetrics(font()).lineSpacing()};
}

void TwoLineText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

std::vector<QString> TwoLineText::lines(int width) const
{
    std::vector<QString> result;
    // No width, no lines: the height is then 0.
    if (width <= 0)
        return result;
    const QFontMetrics metrics(font());
    // Line breaks of the value count as breaks too: a text layout breaks
    // only at line separators.
    QString flat = text_;
    // Pairs go first, or each "\r\n" would turn into two separators and leave an empty line
    // between.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(u'\n', QChar::LineSeparator);
    flat.replace(u'\r', QChar::LineSeparator);
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
        // A third line is laid out only to learn that more text follows; the rest is not wrapped.
        if (spans.size() > 2)
            break;
    }
    layout.endLayout();
    for (std::size_t i = 0; i < spans.size() && i < 2; ++i) {
        QString piece = flat.mid(spans[i].first, spans[i].second);
        // The rest is cut at its next hard break and given the ellipsis there, since a short line
        // would fit and not be elided. For "a", "b" and "c" on three lines, the rest starts at
        // "b", is cut to "b" and shown as "b…".
        if (i == 1 && spans.size() > 2) {
            // More follows: the second line ends in an ellipsis, cut to fit.
            QString rest = flat.mid(spans[i].first);
            const qsizetype hardBreak = rest.indexOf(QChar::LineSeparator);
            if (hardBreak >= 0)
                rest = rest.left(hardBreak) + QChar(0x2026);
            piece = metrics.elidedText(rest, Qt::ElideRight, width);
        }
        // A line's span can include the separator that ended it, which must not be drawn.
        while (piece.endsWith(u'\n') || piece.endsWith(QChar::LineSeparator))
            piece.chop(1);
        result.push_back(piece);
    }
    // A positive width yields at least one line, so an empty text still takes up a line's height.
    if (result.empty())
        result.emplace_back();
    return result;
}

} // namespace kx57
