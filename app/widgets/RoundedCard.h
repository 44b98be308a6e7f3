#pragma once

#include <QColor>
#include <QWidget>

namespace kx57 {

// A rounded card of one colour.
class RoundedCard : public QWidget {
public:
    RoundedCard(QColor colour, double radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    double radius_;
};

} // namespace kx57
