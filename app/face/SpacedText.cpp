#include "app/face/SpacedText.h"

#include "app/face/Styling.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kx57 {

namespace {

// The length of the longest end of `old` that `now` begins with: keeping that
// much of the shown text and appending the rest of `now` gives `now`, whether
// the text grew at its end, lost lines at its start, or both. Linear time
// (the prefix function of `now`, a separator and the end of `old`).
qsizetype overlap(const QString& old, const QString& now)
{
    const qsizetype length = std::min(old.size(), now.size());
    if (length == 0)
        return 0;
    const QStringView head = QStringView(now).left(length);
    const QStringView tail = QStringView(old).right(length);
    std::vector<qsizetype> border(static_cast<std::size_t>(length), 0);
    for (qsizetype i = 1, k = 0; i < length; ++i) {
        while (k > 0 && head[i] != head[k])
            k = border[static_cast<std::size_t>(k - 1)];
        if (head[i] == head[k])
            ++k;
        border[static_cast<std::size_t>(i)] = k;
    }
    qsizetype matched = 0;
    for (qsizetype i = 0; i < length; ++i) {
        while (matched > 0 && (matched == length || tail[i] != head[matched]))
            matched = border[static_cast<std::size_t>(matched - 1)];
        if (tail[i] == head[matched])
            ++matched;
    }
    return matched;
}

} // namespace

SpacedText::SpacedText(double lineSpacing, bool selectable, QWidget* parent)
    : QTextEdit(parent)
    , lineSpacing_(lineSpacing)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    // The space after the last line lies below the widget's edge, so an
    // unscrolled text has nothing left to scroll and the wheel reaches the
    // view around it.
    setViewportMargins(0, 0, 0, -static_cast<int>(std::ceil(lineSpacing_)));
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    if (selectable) {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::ClickFocus);
    } else {
        setTextInteractionFlags(Qt::NoTextInteraction);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setCursor(Qt::ArrowCursor);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Styling::setLineSpacing(*document(), lineSpacing_);
}

void SpacedText::replaceAll(const QString& text)
{
    clear();
    // Set before the text goes in, so that it is laid out once.
    QTextCursor cursor(document());
    QTextBlockFormat format = cursor.blockFormat();
    format.setLineHeight(lineSpacing_, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(text);
}

void SpacedText::setText(const QString& text)
{
    if (text == text_)
        return;
    // Positions in the document are positions in the text only while line
    // feeds are its only breaks (and no character stands for a frame).
    const bool plainBreaks = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xFDD0) ||
               c == QChar(0xFDD1);
    });
    const qsizetype kept = plainBreaks ? overlap(text_, text) : 0;
    if (maximumHeight_ > 0)
        chooseScrollBar(text);
    if (kept > 0) {
        // New blocks split off the last one and keep its spacing.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        if (const qsizetype dropped = text_.size() - kept; dropped > 0) {
            cursor.setPosition(static_cast<int>(dropped), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.mid(kept));
        cursor.endEditBlock();
    } else {
        replaceAll(text);
    }
    text_ = text;
    heights_.clear();
    if (maximumHeight_ > 0)
        fitScrollingHeight();
    else
        updateGeometry();
}

void SpacedText::scrollBetween(int minimumHeight, int maximumHeight)
{
    minimumHeight_ = minimumHeight;
    maximumHeight_ = maximumHeight;
    // Scrolled to its end, the text keeps the space after its last line.
    setViewportMargins(0, 0, 0, 0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fitScrollingHeight();
}

void SpacedText::chooseScrollBar(const QString& text)
{
    // A text sure to scroll gets its scroll bar before it is laid out: a bar
    // appearing afterwards narrows the text and lays all of it out again.
    // At least one line per paragraph, and as many as its characters fill
    // at half their average width.
    const QFontMetricsF metrics(font());
    const double width = std::max(1, viewport()->width());
    const qsizetype breaks = text.count(QLatin1Char('\n'));
    const double filled = static_cast<double>(text.size() - breaks) * metrics.averageCharWidth() / 2 / width;
    const double lines = std::max(static_cast<double>(breaks + 1), filled);
    const bool scrolls = lines * (metrics.height() + lineSpacing_) > maximumHeight_ + lineSpacing_;
    const Qt::ScrollBarPolicy policy = scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

void SpacedText::fitScrollingHeight()
{
    // Until it is first resized the editor has not given the document a width.
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
    const int height = static_cast<int>(std::ceil(document()->size().height()));
    setFixedHeight(std::clamp(height, minimumHeight_, maximumHeight_));
}

int SpacedText::textHeight() const
{
    return std::max(0, static_cast<int>(std::ceil(document()->size().height() - lineSpacing_)));
}

int SpacedText::heightForWidth(int width) const
{
    width = std::max(1, width);
    if (document()->textWidth() == width)
        return textHeight();
    if (auto known = heights_.find(width); known != heights_.end())
        return known->second;
    std::unique_ptr<QTextDocument> measured(document()->clone());
    measured->setTextWidth(width);
    const int height = std::max(0, static_cast<int>(std::ceil(measured->size().height() - lineSpacing_)));
    if (heights_.size() >= 64)
        heights_.clear();
    heights_[width] = height;
    return height;
}

QSize SpacedText::sizeHint() const
{
    std::unique_ptr<QTextDocument> measured(document()->clone());
    measured->setTextWidth(-1);
    const int ideal = static_cast<int>(std::ceil(measured->idealWidth()));
    const int width = std::max(1, ideal);
    return {width, heightForWidth(width)};
}

QSize SpacedText::minimumSizeHint() const { return {0, 0}; }

void SpacedText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (event->size().width() != laidOutWidth_) {
        laidOutWidth_ = event->size().width();
        if (maximumHeight_ > 0)
            fitScrollingHeight();
        else
            updateGeometry();
    }
}

} // namespace kx57
