#include "app/widgets/CodeEditor.h"

#include "app/widgets/CodeHighlighter.h"
#include "app/widgets/PythonTextView.h"

#include <QFont>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kx57 {

namespace {

const QColor editorBackground(252, 251, 248);
const QColor editorText(48, 59, 64);
const QColor caretColour(201, 94, 54);

} // namespace

CodeEditor::CodeEditor(CodeLanguage language, QWidget* parent) : QWidget(parent), view_(new PythonTextView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);

    view_->setFrameShape(QFrame::NoFrame);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setUndoRedoEnabled(true);
    view_->setTabChangesFocus(false);

    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    view_->setFont(font);
    view_->document()->setDefaultFont(font);
    view_->document()->setDocumentMargin(12);

    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, editorBackground);
    palette.setColor(QPalette::Window, editorBackground);
    palette.setColor(QPalette::Text, editorText);
    view_->setPalette(palette);
    view_->setCaretColour(caretColour);
    view_->viewport()->setAutoFillBackground(true);

    view_->language = language;
    highlighter_ = new CodeHighlighter(view_->document(), language);
    highlighter_->recolour();

    // The paragraphs coming into sight take their colours before they are drawn.
    view_->viewport()->installEventFilter(this);

    connect(view_, &QPlainTextEdit::textChanged, this, [this] {
        if (!quiet_)
            userEdited();
    });
}

void CodeEditor::setText(const std::string& text)
{
    if (text == shown_)
        return;
    shown_ = text;
    quiet_ = true;
    // A new text is coloured once, after it is in: not paragraph by
    // paragraph with the old colours while it goes in.
    highlighter_->setDocument(nullptr);
    view_->setPlainText(QString::fromStdString(text));
    highlighter_->setDocument(view_->document());
    highlighter_->setShown(0, 0, 0, 0);
    highlighter_->recolour();
    quiet_ = false;
}

namespace {

// The document's text as typed: the plain-text form would turn no-break
// spaces into spaces and so change a source the user did not touch there.
QString documentText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

std::string CodeEditor::text() const
{
    return documentText(*view_->document()).toStdString();
}

void CodeEditor::setOnTextEdited(std::function<void(const std::string&)> onTextEdited)
{
    onTextEdited_ = std::move(onTextEdited);
}

void CodeEditor::setLanguage(CodeLanguage language)
{
    view_->language = language;
    if (highlighter_->language() == language)
        return;
    highlighter_->setLanguage(language);
    quiet_ = true;
    highlighter_->recolour();
    quiet_ = false;
}

CodeLanguage CodeEditor::language() const
{
    return highlighter_->language();
}

void CodeEditor::setEditable(bool editable)
{
    // Set again, read-only sends its change event all the same.
    if (editable == isEditable())
        return;
    view_->setReadOnly(!editable);
    // Read-only text stays selectable with mouse and keyboard.
    view_->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                            : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool CodeEditor::isEditable() const
{
    return !view_->isReadOnly();
}

void CodeEditor::setOnRun(std::function<void()> onRun)
{
    view_->onRun = std::move(onRun);
}

bool CodeEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::Paint) {
        const std::vector<PythonTextView::BlockTop> shown = view_->visibleBlockTops();
        if (!shown.empty()) {
            const bool wasQuiet = quiet_;
            quiet_ = true;
            // Where in the text sight begins and ends matters only within a
            // long paragraph; elsewhere the paragraphs' own ends do.
            const QTextDocument* document = view_->document();
            const QTextBlock first = document->findBlockByNumber(shown.front().number);
            const QTextBlock last = document->findBlockByNumber(shown.back().number);
            const QRect area = view_->viewport()->rect();
            const int from = first.length() > CodeHighlighter::longParagraph
                                 ? view_->cursorForPosition(area.topLeft()).position()
                                 : first.position();
            const int to = last.length() > CodeHighlighter::longParagraph
                               ? view_->cursorForPosition(area.bottomRight()).position()
                               : last.position() + last.length();
            highlighter_->showBlocks(shown.front().number, shown.back().number, from, to);
            quiet_ = wasQuiet;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeEditor::userEdited()
{
    const QString text = documentText(*view_->document());
    std::string edited = text.toStdString();
    if (edited == shown_)
        return;
    shown_ = std::move(edited);
    quiet_ = true;
    highlighter_->recolour();
    quiet_ = false;
    // The owner may push a different text back from inside the callback.
    if (onTextEdited_)
        onTextEdited_(shown_);
    emit textEdited(text);
}

} // namespace kx57
