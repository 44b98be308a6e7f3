#include "app/face/SpacedText.h"

#include "app/face/Styling.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace kx57 {

namespace {

// How many characters the old text lost at its start when the new one is the
// rest of it followed by more, or none when it is no such continuation.
std::optional<qsizetype> droppedFromStart(const QString& old, const QString& now)
{
    if (now.startsWith(old))
        return 0;
    // A few candidate starts only: a log that repeats one line has many, and
    // any of them gives the same text; beyond that, laying out anew is cheaper.
    constexpr int candidates = 8;
    const QStringView head = QStringView(now).left(std::min<qsizetype>(now.size(), 32));
    if (head.isEmpty())
        return std::nullopt;
    qsizetype from = 1;
    for (int i = 0; i < candidates; ++i) {
        const qsizetype at = old.indexOf(head, from);
        if (at < 0)
            return std::nullopt;
        const QStringView rest = QStringView(old).mid(at);
        if (rest.size() <= now.size() && QStringView(now).left(rest.size()) == rest)
            return at;
        from = at + 1;
    }
    return std::nullopt;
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
    setPlainText(text);
    Styling::setLineSpacing(*document(), lineSpacing_);
}

void SpacedText::setText(const QString& text)
{
    if (text == text_)
        return;
    // Positions in the document are positions in the text only while line
    // feeds are its only breaks.
    const bool plainBreaks = !text.contains(QLatin1Char('\r')) && !text.contains(QChar::ParagraphSeparator) &&
                             !text.contains(QChar::LineSeparator);
    const auto dropped = text_.isEmpty() || !plainBreaks ? std::nullopt : droppedFromStart(text_, text);
    if (dropped) {
        // New blocks split off the last one and keep its spacing.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        if (*dropped > 0) {
            cursor.setPosition(static_cast<int>(*dropped), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.mid(text_.size() - *dropped));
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
