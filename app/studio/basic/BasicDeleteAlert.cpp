#include "app/studio/basic/BasicDeleteAlert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace kx57 {

namespace {

// The widest an alert's message runs before it wraps.
constexpr int alertTextWidth = 420;
const QString deleteMessage = QStringLiteral("Its saved source will be removed from this workspace.");

} // namespace

BasicDeleteAlert::BasicDeleteAlert(QWidget* parent) : QMessageBox(parent)
{
    setIcon(QMessageBox::Warning);
    setWindowTitle("Delete this program?");
    setText("Delete this program?");
    setInformativeText(deleteMessage);
    // The box is as wide as its title alone; the sentence gets the width of a
    // line of its own, as the platform's alerts give it.
    if (auto* message = findChild<QLabel*>("qt_msgbox_informativelabel"))
        message->setMinimumWidth(std::min(alertTextWidth, message->fontMetrics().horizontalAdvance(deleteMessage) + 1));
    delete_ = addButton("Delete program", QMessageBox::DestructiveRole);
    delete_->setObjectName("confirmDelete");
    auto* cancel = addButton(QMessageBox::Cancel);
    cancel->setObjectName("cancelDelete");
    setDefaultButton(cancel);
    setEscapeButton(cancel);
}

} // namespace kx57
