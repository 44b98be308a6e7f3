#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kx57 {

// The sheet in which a program gets a new name. It only collects the text; the
// TI-BASIC studio decides what Rename and Cancel do.
class BasicRenameSheet : public QDialog {
    Q_OBJECT

public:
    explicit BasicRenameSheet(const QString& name, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return field_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    // Rename, or Return in the field.
    void renameRequested();
    // Cancel, Escape, or any other way of closing the sheet.
    void cancelled();

protected:
    void reject() override;

private:
    QLineEdit* field_;
    QPushButton* rename_;
    QPushButton* cancel_;
};

} // namespace kx57
