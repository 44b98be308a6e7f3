#pragma once

#include "app/studio/CodeLanguage.h"

#include <QPlainTextEdit>

#include <functional>

namespace kx57 {

// The text view of the code editor, for both languages: Shift-Return runs the
// editor's action, Tab inserts four spaces, Return carries the indentation over.
class PythonTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit PythonTextView(QWidget* parent = nullptr);

    std::function<void()> onRun;
    CodeLanguage language = CodeLanguage::python;

    void insertTab();
    void insertNewline();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kx57
