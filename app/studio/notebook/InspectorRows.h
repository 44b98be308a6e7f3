#pragma once

#include <QScrollArea>

#include <vector>

class QVBoxLayout;

namespace kx57 {

// The inspector's rows: as tall as they are, up to the limit, then they scroll.
// The rows stay at the top with their own spacing.
class InspectorRows : public QScrollArea {
public:
    static constexpr int maximumBodyHeight = 130;

    explicit InspectorRows(QWidget* parent);

    void setRows(std::vector<QWidget*> rows);
    int rowCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QVBoxLayout* layout_;
};

} // namespace kx57
