#pragma once

#include <QColor>
#include <QWidget>

namespace kx57 {

// A filled circle of a fixed size: the status lights of the studio.
class StatusDot : public QWidget {
public:
    StatusDot(int size, QColor colour, QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

} // namespace kx57
