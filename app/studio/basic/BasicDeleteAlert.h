#pragma once

#include <QMessageBox>

class QAbstractButton;

namespace kx57 {

// The alert that asks before a program is deleted. It only asks; the TI-BASIC
// studio decides what Delete and Cancel do.
class BasicDeleteAlert : public QMessageBox {
public:
    explicit BasicDeleteAlert(QWidget* parent);

    QAbstractButton* deleteButton() const { return delete_; }

private:
    QAbstractButton* delete_;
};

} // namespace kx57
