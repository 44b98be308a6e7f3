/*
 * Builds the modal rename dialog and turns its outcome into one of two signals. Rename emits
 * renameRequested and then accepts; every rejection passes through the overridden reject(), which
 * emits cancelled first. The typed text is read through the name field, not carried by the
 * signals.
 */
#include "app/studio/basic/BasicRenameSheet.h"

#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx57 {

BasicRenameSheet::BasicRenameSheet(const QString& name, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Rename program");
    setModal(true);
    setFixedWidth(360);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(25, 25, 25, 25);
    stack->setSpacing(16);

    auto* title = new QLabel("Name your program");
    title->setFont(Fonts::serif(21));
    stack->addWidget(title);
    auto* rule = new QLabel("Use up to eight letters or digits, starting with a letter.");
    rule->setFont(Fonts::system(12));
    rule->setWordWrap(true);
    Styling::setTextColour(rule, Palette::muted());
    stack->addWidget(rule);

    field_ = new QLineEdit(name);
    field_->setObjectName("renameField");
    field_->setPlaceholderText("Program name");
    field_->setFont(Fonts::mono(14));
    stack->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("renameCancel");
    // Otherwise Cancel would take Return while it has the focus. This way Return goes to Rename
    // from there, too.
    cancel_->setAutoDefault(false);
    rename_ = new QPushButton("Rename");
    rename_->setObjectName("renameConfirm");
    rename_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(rename_);
    stack->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &BasicRenameSheet::reject);
    connect(rename_, &QPushButton::clicked, this, [this] {
        emit renameRequested();
        accept();
    });
    // Return in the field reaches the dialog, which clicks its default button: Rename.
}

// QDialog sends Escape and the window's close button here as well, so one override covers them
// all. accept() doesn't pass through it, so a rename isn't followed by cancelled.
void BasicRenameSheet::reject()
{
    emit cancelled();
    QDialog::reject();
}

} // namespace kx57
