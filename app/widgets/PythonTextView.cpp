/*
 * Extends the plain text editor with a caret it paints itself, indenting Tab and Return keys, and
 * the positions of the paragraphs in sight. The blink timer and caretOn_ carry the caret's state:
 * focus, cursor moves and keys restart it through wakeCaret(), and losing focus ends it. Keys pass
 * through keyPressEvent(), which takes a few for itself and leaves the rest to the base class.
 */
#include "app/widgets/PythonTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

namespace kx57 {

PythonTextView::PythonTextView(QWidget* parent) : QPlainTextEdit(parent), caretColour_(Qt::black)
{
    // With no width the built-in caret does not show; paintEvent() draws the only one.
    setCursorWidth(0);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        updateCaret();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (hasFocus())
            wakeCaret();
    });
}

// Shows the caret at once and restarts the blink, so it stays lit while the user types. A flash
// time of 1000 ms toggles it every 500 ms; zero or less leaves it lit without blinking.
void PythonTextView::wakeCaret()
{
    updateCaret();
    caretOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        blink_.start(flash / 2);
    else
        blink_.stop();
    updateCaret();
}

void PythonTextView::updateCaret()
{
    // Widened because a cursor of width 0 may give a rectangle too narrow to cover the painted
    // caret.
    viewport()->update(cursorRect().adjusted(-2, -1, 2, 1));
}

void PythonTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    wakeCaret();
}

void PythonTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    updateCaret();
}

void PythonTextView::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the caret lies over the text.
    QPlainTextEdit::paintEvent(event);
    if (!caretShown())
        return;
    QPainter painter(viewport());
    QRect caret = cursorRect();
    caret.setWidth(1);
    painter.fillRect(caret, caretColour_);
}

// Gives the top and baseline of each paragraph's first line in viewport coordinates: a line at 12
// with an ascent of 11 gives 12 and 23. A top can be negative when its paragraph starts above the
// viewport.
std::vector<PythonTextView::BlockTop> PythonTextView::visibleBlockTops() const
{
    std::vector<BlockTop> tops;
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > bottom)
            break;
        // Without a laid-out line there is no first line to measure.
        if (!block.isVisible() || !block.layout() || block.layout()->lineCount() == 0)
            continue;
        const QTextLine first = block.layout()->lineAt(0);
        const double top = box.top() + block.layout()->position().y() + first.y();
        tops.push_back({block.blockNumber(), qRound(top), qRound(top + first.ascent())});
    }
    return tops;
}

bool PythonTextView::showsAllText() const
{
    // The scroll range counts lines and can leave one to scroll when the text
    // just fits: measure the text itself. The margin below the text comes with
    // the last paragraph's box.
    const QTextDocument* text = document();
    double height = text->documentMargin();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        height += blockBoundingRect(block).height();
        // Ends the sum early, so a long text is measured only until it exceeds the viewport.
        if (height > viewport()->height())
            return false;
    }
    return true;
}

void PythonTextView::wheelEvent(QWheelEvent* event)
{
    // A text shown whole has nothing to scroll: the wheel goes on to what
    // holds the editor (the notebook's list of cells).
    if (!event->modifiers().testFlag(Qt::ControlModifier) && verticalScrollBar()->value() == 0 && showsAllText()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

// The order of the tests matters: Shift-Return comes before the read-only check, so it also runs
// in read-only text, and the editing keys come after it.
void PythonTextView::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->key() == Qt::Key_Return && shift) {
        // Consumed even without an action: Shift-Return never breaks the line.
        if (onRun)
            onRun();
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Tab && !event->modifiers().testFlag(Qt::ControlModifier)) {
        insertTab();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->modifiers().testFlag(Qt::ControlModifier)) {
        insertNewline();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // Wakes the caret even for keys that do not move the cursor.
    wakeCaret();
}

void PythonTextView::insertTab()
{
    textCursor().insertText(QStringLiteral("    "));
}

// The new line repeats the spaces that lead the text before the caret, plus four if that text
// opens a block: after "    if x:" it starts with eight. With a selection, the text before its
// start counts, and the selection is replaced.
void PythonTextView::insertNewline()
{
    QTextCursor cursor = textCursor();
    const int caret = cursor.selectionStart();
    const QTextBlock block = document()->findBlock(caret);
    const QString before = block.text().left(caret - block.position());

    qsizetype spaces = 0;
    while (spaces < before.size() && before[spaces] == u' ')
        ++spaces;
    QString indentation(spaces, u' ');
    if (opensBlock(language, before))
        indentation += QStringLiteral("    ");

    // Grouped so that one undo removes both the break and the indentation.
    cursor.beginEditBlock();
    cursor.insertBlock();
    cursor.insertText(indentation);
    cursor.endEditBlock();
    // textCursor() gave a copy, so the moved cursor must be set back.
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace kx57
