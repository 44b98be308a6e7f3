#include "app/shell/MainMenu.h"

#include "app/shell/ApplicationDelegate.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace kx57::MainMenu {

namespace {

const QString productName = QStringLiteral("KX\u201357");

// Edit commands go to the focused text widget: line edits, plain and rich
// text editors all carry these slots.
void forwardToFocus(const char* slot)
{
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

QAction* editItem(QMenu* menu, const QString& title, const QKeySequence& keys, const char* slot)
{
    QAction* action = menu->addAction(title);
    action->setShortcut(keys);
    // Shown in the menu only: a focused text widget handles these keys itself,
    // and without one the keyboard router takes them as calculator keys.
    action->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, action, [slot] { forwardToFocus(slot); });
    return action;
}

} // namespace

QString version()
{
    const QString own = QCoreApplication::applicationVersion();
    return own.isEmpty() ? QStringLiteral("0.1.0") : own;
}

QString aboutText()
{
    return productName + QStringLiteral("\nVersion ") + version() +
           QStringLiteral("\n\nA familiar calculator. A scientific imagination.\n"
                          "Its design is inspired by classic handheld graphing calculators; "
                          "this is an independent implementation.");
}

void install(QMainWindow& window, ApplicationDelegate& delegate)
{
    QMenuBar* bar = new QMenuBar(&window);

    QMenu* application = bar->addMenu(productName);
    QObject::connect(application->addAction(QStringLiteral("About ") + productName), &QAction::triggered, &delegate,
                     &ApplicationDelegate::about);
    application->addSeparator();
    QAction* quit = application->addAction(QStringLiteral("Quit ") + productName);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("Open Notebook\u2026"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QObject::connect(open, &QAction::triggered, &delegate, &ApplicationDelegate::openNotebook);
    QAction* save = file->addAction(QStringLiteral("Save Notebook As\u2026"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(save, &QAction::triggered, &delegate, &ApplicationDelegate::saveNotebook);
    file->addSeparator();
    QObject::connect(file->addAction(QStringLiteral("Import TI-BASIC Program\u2026")), &QAction::triggered, &delegate,
                     &ApplicationDelegate::openProgram);
    QObject::connect(file->addAction(QStringLiteral("Export TI-BASIC Program\u2026")), &QAction::triggered, &delegate,
                     &ApplicationDelegate::saveProgram);

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    editItem(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo");
    editItem(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo");
    edit->addSeparator();
    editItem(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    editItem(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    editItem(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    editItem(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");

    window.setMenuBar(bar);
}

void showAbout(QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About ") + productName, aboutText(),
                                QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("aboutPanel"));
    box->open();
}

} // namespace kx57::MainMenu
