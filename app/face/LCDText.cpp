#include "app/face/LCDText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kx57 {

// Rounded up, so stacked lines advance by whole units: a height of 14.2 becomes 15.
double LCDText::lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

QString LCDText::elided(const QString& text, const QFont& font, double width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

QStringList LCDText::wrap(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        // Marks where this paragraph begins, so that trimming the blank at a break leaves the
        // lines of earlier paragraphs alone.
        const qsizetype firstLine = lines.size();
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(1.0, width));
            // The blank a line breaks at is not shown; the paragraph's last
            // line keeps its blanks, so that the cursor after " nRoot " sits
            // after them.
            if (lines.size() > firstLine)
                while (!lines.back().isEmpty() && lines.back().back().isSpace())
                    lines.back().chop(1);
            if (maxLines > 0 && lines.size() == maxLines - 1) {
                // The last allowed line takes the rest of the text, elided.
                const QString rest = paragraph.mid(line.textStart());
                // With a limit of 1 and enough width, "ab\ncd" gives "ab…": the first paragraph
                // fits, but the ellipsis shows that more follows.
                const bool more = p + 1 < paragraphs.size();
                // Text cut short ends in an ellipsis, also when only a later
                // paragraph is cut.
                lines << elided(more ? rest + QStringLiteral("…") : rest, font, width);
                layout.endLayout();
                return lines;
            }
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

void LCDText::paint(QPainter& painter, const QColor& ink) const
{
    if (background.alpha() > 0)
        painter.fillRect(rect, background);
    QColor pen = color.isValid() ? color : ink;
    // Opacity multiplies the alpha the colour already has, so alpha 0.5 at opacity 0.5 paints at
    // 0.25.
    pen.setAlphaF(pen.alphaF() * float(opacity));
    painter.setPen(pen);
    painter.setFont(font);
    const double height = lineHeight(font);
    const QRectF inner = rect.adjusted(margin, margin, -margin, -margin);
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF lineRect(inner.left(), inner.top() + i * height, inner.width(), height);
        painter.drawText(lineRect, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                         lines[i]);
    }
}

} // namespace kx57
