#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace kx57 {

// Text wrapped onto at most two lines; what does not fit ends in an ellipsis.
class TwoLineText : public QWidget {
public:
    TwoLineText(QString text, QFont font, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QString> lines(int width) const;

    QString text_;
};

} // namespace kx57
