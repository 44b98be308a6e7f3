#pragma once

#include "app/paint/TextMeasures.h"
#include "app/widgets/SelectableText.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <vector>

namespace kx57 {

class WrappedTextAccessible;

// Read-only plain text that wraps within its width (between words, and
// anywhere inside a word longer than a line, so nothing is ever hidden), with
// extra space between its lines, selectable with the mouse and the keyboard
// for copying. Only the lines in sight are drawn. The measures of a text are
// kept per text and font and shared, so a view built again for a text already
// shown (a tab shown again) lays it out at once, however long it is.
// Assistive technology reads its text, selection and caret through its
// accessible interface.
class WrappedTextView : public QWidget, public SelectableText {
    Q_OBJECT

public:
    explicit WrappedTextView(QWidget* parent = nullptr);
    ~WrappedTextView() override;

    void setText(const QString& text);
    const QString& text() const override;
    // Added between two lines, in pixels.
    void setLineSpacing(int extra);
    int lineSpacing() const { return extraSpacing_; }

    QString selectedText() const;
    bool hasSelectedText() const override { return anchor_ != caret_; }
    // The selection as text offsets, start before end.
    std::pair<int, int> selection() const;
    // The selection's moving end, where the keyboard caret is.
    int caretPosition() const { return caret_; }
    void setSelection(int start, int end);

    // The wrapped lines at a width: where each starts in the text and how many
    // units it takes (its line break excluded), and the top of line i.
    using Line = TextMeasures::Line;
    std::vector<Line> lines(int width) const;
    int lineTop(int line) const;
    // The text offset nearest to a point, as a click there would take it.
    int offsetAt(QPoint point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void copy() const override;
    void selectAll() override;

signals:
    void copyAvailable(bool available);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class WrappedTextAccessible;

    const std::vector<Line>& linesAt(int width) const;
    int pitch() const;
    double xAt(const Line& line, int offset) const;
    void select(int anchor, int caret);

    const TextMeasures& measures() const;

    mutable std::shared_ptr<TextMeasures> measures_; // made on first use
    int extraSpacing_ = 0;
    mutable std::shared_ptr<const std::vector<Line>> shown_; // the lines at shownWidth_
    mutable int shownWidth_ = -1;
    mutable int hintWidth_ = 0; // the last width the layout asked about
    int anchor_ = 0;
    int caret_ = 0;
    bool dragging_ = false;
};

} // namespace kx57
