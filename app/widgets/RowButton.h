#pragma once

#include <QAbstractButton>

namespace kx57 {

// A button that is only its content: a row of labels laid out inside it.
class RowButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kx57
