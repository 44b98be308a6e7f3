/*
 * Edits code in a plain text view that draws its own caret and handles the run, Tab and Return
 * keys itself. The caret has one state, caretOn_, which the timer flips and wakeCaret sets; both
 * ask for a repaint, and paintEvent draws the bar over the finished text. Keys taken here are
 * accepted and go no further, while the rest reach QPlainTextEdit.
 */
#include "app/studio/PythonTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

namespace kx57 {

PythonTextView::PythonTextView(QWidget* parent) : QPlainTextEdit(parent), caretColour_(Qt::black)
{
    // Width 0 hides Qt's own caret, so that only the one from paintEvent shows.
    setCursorWidth(0);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        updateCaret();
    });
    // Without the focus check, moving the cursor from code would start a caret blinking in an
    // unfocused editor.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (hasFocus())
            wakeCaret();
    });
}

void PythonTextView::wakeCaret()
{
    updateCaret();
    caretOn_ = true;
    // The flash time covers on and off together: 1000 ms gives a 500 ms timer. At 0 or less the
    // caret stays lit.
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        blink_.start(flash / 2);
    else
        blink_.stop();
    updateCaret();
}

void PythonTextView::updateCaret()
{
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
    QPlainTextEdit::paintEvent(event);
    if (!caretShown())
        return;
    QPainter painter(viewport());
    QRect caret = cursorRect();
    caret.setWidth(1);
    painter.fillRect(caret, caretColour_);
}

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
    // Checked after Shift-Return, so a read-only text can still be run.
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
    wakeCaret();
}

void PythonTextView::insertTab()
{
    textCursor().insertText(QStringLiteral("    "));
}

void PythonTextView::insertNewline()
{
    QTextCursor cursor = textCursor();
    // With a selection, its start counts, because insertBlock replaces the selected text.
    const int caret = cursor.selectionStart();
    const QTextBlock block = document()->findBlock(caret);
    const QString before = block.text().left(caret - block.position());

    qsizetype spaces = 0;
    while (spaces < before.size() && before[spaces] == u' ')
        ++spaces;
    QString indentation(spaces, u' ');
    if (opensBlock(language, before))
        indentation += QStringLiteral("    ");

    // One edit block makes the break and its indentation a single undo step.
    cursor.beginEditBlock();
    cursor.insertBlock();
    cursor.insertText(indentation);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace kx57
