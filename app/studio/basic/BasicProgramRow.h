#pragma once

#include <QAbstractButton>
#include <QString>

namespace kx57 {

// One row of the TI-BASIC library: selection bar, name and line count on a
// rounded background while selected.
class BasicProgramRow : public QAbstractButton {
    Q_OBJECT

public:
    BasicProgramRow(const QString& name, const QString& lines, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }
    const QString& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString lines_;
    bool selected_ = false;
};

} // namespace kx57
