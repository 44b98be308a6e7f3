#include "app/studio/PythonTextView.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

namespace kx57 {

PythonTextView::PythonTextView(QWidget* parent) : QPlainTextEdit(parent) {}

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
}

void PythonTextView::insertTab()
{
    textCursor().insertText(QStringLiteral("    "));
}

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

    cursor.beginEditBlock();
    cursor.insertBlock();
    cursor.insertText(indentation);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace kx57
