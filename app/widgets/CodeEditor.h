#pragma once

#include "app/widgets/CodeLanguage.h"

#include <QWidget>

#include <functional>
#include <string>

namespace kx57 {

class CodeHighlighter;
class PythonTextView;

// The studio's source editor: monospaced plain text with syntax colouring,
// bound to a text its owner keeps. The owner pushes its text with setText()
// whenever it redraws and receives every user edit through onTextEdited; a
// text pushed that equals the one shown is not written again, so the caret,
// the selection and the undo history survive redraws. The owner sizes it.
class CodeEditor : public QWidget {
    Q_OBJECT

public:
    explicit CodeEditor(CodeLanguage language = CodeLanguage::python, QWidget* parent = nullptr);

    // The binding: the owner's text, and where user edits go.
    void setText(const std::string& text);
    std::string text() const;
    void setOnTextEdited(std::function<void(const std::string&)> onTextEdited);

    void setLanguage(CodeLanguage language);
    CodeLanguage language() const;
    // Read-only text can still be selected, copied and scrolled, and
    // Shift-Return still runs the action.
    void setEditable(bool editable);
    bool isEditable() const;
    // Run by Shift-Return.
    void setOnRun(std::function<void()> onRun);

    PythonTextView* textView() const { return view_; }
    CodeHighlighter* highlighter() const { return highlighter_; }

signals:
    // After each user edit, with the whole new text.
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userEdited();

    PythonTextView* view_;
    CodeHighlighter* highlighter_;
    std::function<void(const std::string&)> onTextEdited_;
    std::string shown_; // the text last pushed or edited
    bool quiet_ = false; // set while the editor changes its own document
};

} // namespace kx57
