/*
 * Runs the two dialogs of the TI-BASIC tab, each with the same life cycle. Beginning one stores
 * the program's ID and opens a dialog without blocking; its signals later lead to a finish or a
 * cancel. The stored ID marks a decision still open: it is cleared before the model is called, so
 * one dialog acts on the model at most once. Both outcomes end in the close method, which cuts the
 * connections before the dialog goes.
 */
#include "app/studio/basic/BasicStudioView.h"

#include "app/model/AppModel.h"
#include "app/studio/basic/BasicRenameSheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

// The rename sheet and the delete confirmation of the TI-BASIC tab.
namespace kx57 {

namespace {

// The widest an alert's message runs before it wraps.
constexpr int alertTextWidth = 420;
const QString deleteMessage = QStringLiteral("Its saved source will be removed from this workspace.");

} // namespace

void BasicStudioView::setRenameText(std::string text)
{
    renameText_ = std::move(text);
    if (renameSheet_) {
        const QString shown = QString::fromStdString(renameText_);
        // Skips equal text, as setText() would move the cursor to the end.
        if (renameSheet_->nameField()->text() != shown)
            renameSheet_->nameField()->setText(shown);
    }
}

void BasicStudioView::beginRename(Uuid program)
{
    const auto& programs = model_.programs();
    const auto found = std::find_if(programs.begin(), programs.end(), [&](const auto& p) { return p.id == program; });
    if (found == programs.end())
        return;
    // Comes before renameSheet_ is overwritten, or an earlier sheet would stay open with no
    // pointer to it. An unknown program has already returned above and leaves such a sheet alone.
    closeRenameSheet();
    renameID_ = program;
    renameText_ = found->name;
    renameSheet_ = new BasicRenameSheet(QString::fromStdString(renameText_), this);
    renameSheet_->setWindowFlag(Qt::Sheet);
    connect(renameSheet_->nameField(), &QLineEdit::textEdited, this,
            [this](const QString& text) { renameText_ = text.toStdString(); });
    connect(renameSheet_, &BasicRenameSheet::renameRequested, this, &BasicStudioView::finishRename);
    connect(renameSheet_, &BasicRenameSheet::cancelled, this, &BasicStudioView::cancelRename);
    renameSheet_->open();
}

void BasicStudioView::finishRename()
{
    if (renameID_) {
        // Copied first, because reset() ends the life of the stored value.
        const Uuid id = *renameID_;
        const std::string text = renameText_;
        renameID_.reset();
        model_.renameProgram(id, text);
    }
    closeRenameSheet();
}

void BasicStudioView::cancelRename()
{
    renameID_.reset();
    closeRenameSheet();
}

void BasicStudioView::closeRenameSheet()
{
    if (!renameSheet_)
        return;
    auto* sheet = renameSheet_;
    // Cleared before the sheet is touched, so a nested call finds nothing to close.
    renameSheet_ = nullptr;
    // The sheet is often still inside its own signal here and goes on to accept() or reject()
    // afterwards. That is why it is cut off from the studio first and deleted only later, from the
    // event loop.
    sheet->disconnect(this);
    sheet->hide();
    sheet->deleteLater();
}

void BasicStudioView::beginDelete(Uuid program)
{
    closeDeleteDialog();
    deleteID_ = program;
    deleteDialog_ = new QMessageBox(this);
    deleteDialog_->setIcon(QMessageBox::Warning);
    deleteDialog_->setWindowTitle("Delete this program?");
    deleteDialog_->setText("Delete this program?");
    deleteDialog_->setInformativeText(deleteMessage);
    // The box is as wide as its title alone; the sentence gets the width of a
    // line of its own, as the platform's alerts give it.
    if (auto* message = deleteDialog_->findChild<QLabel*>("qt_msgbox_informativelabel"))
        message->setMinimumWidth(std::min(alertTextWidth, message->fontMetrics().horizontalAdvance(deleteMessage) + 1));
    auto* remove = deleteDialog_->addButton("Delete program", QMessageBox::DestructiveRole);
    remove->setObjectName("confirmDelete");
    auto* cancel = deleteDialog_->addButton(QMessageBox::Cancel);
    cancel->setObjectName("cancelDelete");
    deleteDialog_->setDefaultButton(cancel);
    deleteDialog_->setEscapeButton(cancel);
    connect(deleteDialog_, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            confirmDelete();
        else
            cancelDelete();
    });
    // Any other way of closing it counts as Cancel.
    connect(deleteDialog_, &QDialog::finished, this, [this] {
        // After a button click the ID is already cleared and the dialog disconnected, so this acts
        // only when no button has decided.
        if (deleteID_)
            cancelDelete();
    });
    deleteDialog_->open();
}

void BasicStudioView::confirmDelete()
{
    if (deleteID_) {
        const Uuid id = *deleteID_;
        // With the ID gone, a cancel that arrives during the model's call has nothing left to
        // decide.
        deleteID_.reset();
        model_.deleteProgram(id);
    }
    closeDeleteDialog();
}

void BasicStudioView::cancelDelete()
{
    deleteID_.reset();
    closeDeleteDialog();
}

void BasicStudioView::closeDeleteDialog()
{
    if (!deleteDialog_)
        return;
    auto* dialog = deleteDialog_;
    deleteDialog_ = nullptr;
    // Keeps the finished signal that follows a button click from reaching the studio.
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

} // namespace kx57
