#pragma once

#include "app/widgets/CodeLanguage.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <vector>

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

    // The caret is drawn here, in its own colour: the base class only draws an
    // inverted one.
    void setCaretColour(const QColor& colour) { caretColour_ = colour; }
    const QColor& caretColour() const { return caretColour_; }
    bool caretShown() const { return caretOn_ && hasFocus() && !isReadOnly(); }

    // Where each paragraph in sight begins, in the viewport's coordinates: the
    // top and the baseline of its first line.
    struct BlockTop {
        int number;
        int top;
        int baseline;
    };
    std::vector<BlockTop> visibleBlockTops() const;
    // Whether the whole text stands in the viewport, nothing left to scroll to.
    bool showsAllText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void wakeCaret();
    void updateCaret();

    QColor caretColour_;
    QTimer blink_;
    bool caretOn_ = false;
};

} // namespace kx57
