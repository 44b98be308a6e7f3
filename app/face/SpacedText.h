#pragma once

#include <QTextEdit>

#include <map>

namespace kx57 {

// Plain text with extra space between its lines, wrapped to the width it is
// given and as tall as its text (the space after the last line not counted),
// optionally selectable for copying. A text that only grows at its end, or
// also loses lines from its start, is updated in place rather than laid out
// again, which keeps a long log cheap to follow.
class SpacedText : public QTextEdit {
    Q_OBJECT

public:
    SpacedText(double lineSpacing, bool selectable, QWidget* parent = nullptr);

    void setText(const QString& text);
    // Instead of growing with its text: as tall as the text between the two
    // heights, scrolling beyond the larger.
    void scrollBetween(int minimumHeight, int maximumHeight);
    QString text() const { return text_; }
    double lineSpacing() const { return lineSpacing_; }

    // The height the text needs at its present width, and at any width.
    int textHeight() const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void replaceAll(const QString& text);
    void fitScrollingHeight();
    void chooseScrollBar(const QString& text);

    double lineSpacing_;
    QString text_;
    int laidOutWidth_ = -1;
    int minimumHeight_ = 0, maximumHeight_ = 0; // scrolling between them when set
    mutable std::map<int, int> heights_; // by width, for the present text
};

} // namespace kx57
