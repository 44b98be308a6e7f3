#pragma once

#include <QWidget>

namespace kx57 {

// The inspector's background, with its hairline along the top.
class InspectorPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kx57
