/*
 * Builds the window's menu bar and routes its Edit commands to the text widget that has the
 * keyboard focus. canPerform() and perform() recognise the widget by the same chain of casts and
 * pass it to a pair of helpers, one telling whether a command applies and one carrying it out.
 * install() creates the items, refreshes the Edit items through canPerform() whenever that menu
 * opens, and connects About and the File items to the caller's callbacks. FocusReturn puts the
 * focus back on the earlier widget when a menu closes, so that typing and later Edit commands
 * still find it.
 */
#include "app/shell/MainMenu.h"

#include "app/widgets/SelectableText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kx57::MainMenu {

namespace {

const QString productName = QStringLiteral("KX\u201357");

// QLineEdit has no public canPaste() as the text editors do, so lineCan() asks the clipboard
// itself. The mime data can be null, which counts as no text.
bool clipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The text editors and the plain-text editors share these checks and slots.
template <typename Editor>
bool editorCan(EditCommand command, const Editor& editor)
{
    // The document's undo history knows nothing of the read-only flag, so undo and redo test both.
    // A read-only editor with selected text thus offers Copy and Select All and refuses the other
    // four.
    const bool editable = !editor.isReadOnly();
    const bool selection = editor.textCursor().hasSelection();
    switch (command) {
    case EditCommand::undo: return editable && editor.document()->isUndoAvailable();
    case EditCommand::redo: return editable && editor.document()->isRedoAvailable();
    case EditCommand::cut: return editable && selection;
    case EditCommand::copy: return selection;
    case EditCommand::paste: return editable && editor.canPaste();
    case EditCommand::selectAll: return !editor.document()->isEmpty();
    }
    return false;
}

// Line edits and text editors share these six slots.
template <typename Editor>
void editorDo(EditCommand command, Editor& editor)
{
    // Nothing is checked here; perform() has already asked canPerform() for the same widget and
    // command.
    switch (command) {
    case EditCommand::undo: editor.undo(); break;
    case EditCommand::redo: editor.redo(); break;
    case EditCommand::cut: editor.cut(); break;
    case EditCommand::copy: editor.copy(); break;
    case EditCommand::paste: editor.paste(); break;
    case EditCommand::selectAll: editor.selectAll(); break;
    }
}

bool lineCan(EditCommand command, const QLineEdit& line)
{
    const bool editable = !line.isReadOnly();
    // A password field never hands its text out.
    const bool selection = line.hasSelectedText() && line.echoMode() == QLineEdit::Normal;
    // Only Cut and Copy depend on the echo mode, through the selection flag. Undo, Redo, Paste and
    // Select All stay available in a password field.
    switch (command) {
    case EditCommand::undo: return editable && line.isUndoAvailable();
    case EditCommand::redo: return editable && line.isRedoAvailable();
    case EditCommand::cut: return editable && selection;
    case EditCommand::copy: return selection;
    case EditCommand::paste: return editable && clipboardHasText();
    case EditCommand::selectAll: return !line.text().isEmpty();
    }
    return false;
}

// A label counts when the user can select its text; it only copies and
// selects.
bool labelCan(EditCommand command, const QLabel& label)
{
    // Either way of selecting is enough, by mouse or by keyboard. An ordinary label has neither
    // flag and refuses every command.
    if (!(label.textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return false;
    if (command == EditCommand::copy)
        return label.hasSelectedText();
    if (command == EditCommand::selectAll)
        return !label.text().isEmpty();
    return false;
}

void labelDo(EditCommand command, QLabel& label)
{
    if (command == EditCommand::copy)
        QGuiApplication::clipboard()->setText(label.selectedText());
    else if (command == EditCommand::selectAll)
        label.setSelection(0, static_cast<int>(label.text().size()));
}

// Read-only text views such as the notebook's cell output: they copy and
// select.
bool selectableCan(EditCommand command, const SelectableText& view)
{
    if (command == EditCommand::copy)
        return view.hasSelectedText();
    if (command == EditCommand::selectAll)
        return !view.text().isEmpty();
    return false;
}

void selectableDo(EditCommand command, SelectableText& view)
{
    if (command == EditCommand::copy)
        view.copy();
    else if (command == EditCommand::selectAll)
        view.selectAll();
}

QAction* editItem(QMenu* menu, const QString& title, const QKeySequence& keys, EditCommand command)
{
    QAction* action = menu->addAction(title);
    action->setShortcut(keys);
    // Shown in the menu only: a focused text widget handles these keys itself,
    // and without one the keyboard router takes them as calculator keys.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The focus widget is looked up when the item is triggered, not when it is built, so one
    // action serves whichever editor is in use at that moment.
    QObject::connect(action, &QAction::triggered, action, [command] { perform(command, QApplication::focusWidget()); });
    return action;
}

// Escape closes a menu into the bar's keyboard navigation, which takes the
// focus: the widget that had it before the menu opened gets it back at once,
// as when the menu closes any other way, so what is typed next goes on there.
class FocusReturn : public QObject {
public:
    // Being a child of the bar, the object lives exactly as long as the bar it watches and needs
    // no other owner.
    FocusReturn(QMenuBar* bar, std::initializer_list<QMenu*> menus) : QObject(bar), bar_(bar)
    {
        bar->installEventFilter(this);
        for (QMenu* menu : menus) {
            connect(menu, &QMenu::aboutToShow, this, [this] {
                // The bar itself is never remembered: when a menu is opened from keyboard
                // navigation the bar already has the focus, and storing it would lose the editor
                // noted earlier. With no focus widget at all, null is stored and giveBack() merely
                // clears the bar's focus.
                if (QWidget* focus = QApplication::focusWidget(); focus != bar_)
                    before_ = focus;
            });
            // The bar takes the focus right after the menu is hidden.
            connect(menu, &QMenu::aboutToHide, this, [this] {
                // Marks the short span in which focus reaching the bar comes from a closing menu.
                // Outside it, a user who moves into the bar with the keyboard keeps the focus
                // there.
                closing_ = true;
                // In a window that is not active then, no focus event tells:
                // look again on the next turn.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // This runs even when the event filter has already returned the focus;
                        // giveBack() then finds that the bar no longer has it and does nothing.
                        closing_ = false;
                        giveBack();
                    },
                    Qt::QueuedConnection);
            });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the next key: a key typed at once must not reach the bar.
        if (watched == bar_ && event->type() == QEvent::FocusIn && closing_ &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
            // Cleared before giveBack(), because moving the focus there sends further focus events
            // while this one is still being handled.
            closing_ = false;
            giveBack();
        }
        // Events are watched, never swallowed, so the bar still handles its own.
        return false;
    }

private:
    // Does nothing when the focus has gone elsewhere or another popup is open. Moving from File to
    // Edit hides one menu and shows the next, and taking the focus away in between would disturb
    // the open one.
    void giveBack()
    {
        // The window's focus, which is the application's while it is active.
        if (bar_->window()->focusWidget() != bar_ || QApplication::activePopupWidget())
            return;
        // The command just chosen may have hidden, disabled or deleted the widget. The bar then
        // simply gives up the focus, so the next keys do not steer the menus.
        if (QWidget* widget = before_; widget && widget->isVisible() && widget->isEnabled())
            widget->setFocus(Qt::PopupFocusReason);
        else
            bar_->clearFocus();
    }

    QMenuBar* bar_;
    // A QPointer, since the widget belongs to the window's content and can be deleted while a menu
    // is open; it then reads as null.
    QPointer<QWidget> before_;
    bool closing_ = false;
};

} // namespace

bool canPerform(EditCommand command, const QWidget* target)
{
    // No widget has the focus, so there is nothing to act on and each Edit item is greyed out.
    if (!target)
        return false;
    // The kinds are tested in the same order as in perform(). A new kind of widget must be added
    // to both chains, or its items would be enabled without effect or never be enabled.
    if (auto* line = qobject_cast<const QLineEdit*>(target))
        return lineCan(command, *line);
    if (auto* rich = qobject_cast<const QTextEdit*>(target))
        return editorCan(command, *rich);
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(target))
        return editorCan(command, *plain);
    if (auto* label = qobject_cast<const QLabel*>(target))
        return labelCan(command, *label);
    // dynamic_cast goes by the C++ type alone, whereas qobject_cast depends on the class's own
    // Q_OBJECT declaration.
    if (auto* selectable = dynamic_cast<const SelectableText*>(target))
        return selectableCan(command, *selectable);
    return false;
}

void perform(EditCommand command, QWidget* target)
{
    // Asked again because the item's enabled state dates from the moment the menu opened, and the
    // selection or clipboard may have changed since. It also covers direct callers, including
    // those passing null.
    if (!canPerform(command, target))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(target))
        editorDo(command, *line);
    else if (auto* rich = qobject_cast<QTextEdit*>(target))
        editorDo(command, *rich);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
        editorDo(command, *plain);
    else if (auto* label = qobject_cast<QLabel*>(target))
        labelDo(command, *label);
    else if (auto* selectable = dynamic_cast<SelectableText*>(target))
        selectableDo(command, *selectable);
}

QString version()
{
    const QString own = QCoreApplication::applicationVersion();
    // The fallback keeps the About text from showing "Version" with nothing after it when the
    // application has set none.
    return own.isEmpty() ? QStringLiteral("0.1.0") : own;
}

QString aboutText()
{
    return productName + QStringLiteral("\nVersion ") + version() +
           QStringLiteral("\n\nA familiar calculator. A scientific imagination.\n"
                          "Its design is inspired by classic handheld graphing calculators; "
                          "this is an independent implementation.");
}

void install(QMainWindow& window, const Actions& actions)
{
    QMenuBar* bar = new QMenuBar(&window);

    QMenu* application = bar->addMenu(productName);
    QAction* about = application->addAction(QStringLiteral("About ") + productName);
    // The action is also the connection's context, so the callback is dropped together with the
    // menu item.
    QObject::connect(about, &QAction::triggered, about, actions.about);
    application->addSeparator();
    QAction* quit = application->addAction(QStringLiteral("Quit ") + productName);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // On macOS this role moves the item to the system's application menu.
    quit->setMenuRole(QAction::QuitRole);
    // Queued, so that the menu has finished closing and the trigger has returned before quitting
    // begins.
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("Open Notebook\u2026"));
    // The File shortcuts keep the default window context, so Ctrl+O and Ctrl+S work with the menu
    // closed, unlike the Edit items, whose keys are only displayed.
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QObject::connect(open, &QAction::triggered, open, actions.openNotebook);
    QAction* save = file->addAction(QStringLiteral("Save Notebook As\u2026"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(save, &QAction::triggered, save, actions.saveNotebook);
    file->addSeparator();
    QAction* import = file->addAction(QStringLiteral("Import TI-BASIC Program\u2026"));
    QObject::connect(import, &QAction::triggered, import, actions.openProgram);
    QAction* exportProgram = file->addAction(QStringLiteral("Export TI-BASIC Program\u2026"));
    QObject::connect(exportProgram, &QAction::triggered, exportProgram, actions.saveProgram);

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    // Pairs each action with its command so that the handler below can ask about every item. The
    // handler captures a copy, because this vector is gone once install() returns.
    std::vector<std::pair<QAction*, EditCommand>> items{
        {editItem(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), EditCommand::undo),
         EditCommand::undo},
        {editItem(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), EditCommand::redo),
         EditCommand::redo},
    };
    edit->addSeparator();
    items.emplace_back(editItem(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), EditCommand::cut),
                       EditCommand::cut);
    items.emplace_back(editItem(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), EditCommand::copy),
                       EditCommand::copy);
    items.emplace_back(editItem(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), EditCommand::paste),
                       EditCommand::paste);
    items.emplace_back(
        editItem(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), EditCommand::selectAll),
        EditCommand::selectAll);
    // Opening the menu leaves the keyboard focus where it was: each item is
    // offered exactly when it can act on that widget.
    QObject::connect(edit, &QMenu::aboutToShow, edit, [items] {
        // Read once for all items, so one opening of the menu judges them all against the same
        // widget.
        QWidget* focus = QApplication::focusWidget();
        for (const auto& [action, command] : items)
            action->setEnabled(canPerform(command, focus));
    });

    // Created after the three menus, whose show and hide signals it connects to. The bar owns it,
    // so the pointer is not kept.
    new FocusReturn(bar, {application, file, edit});
    // The window takes ownership of the bar. From here on menuWidget() returns it, which the
    // delegate needs to add the bar's height to its window sizes.
    window.setMenuBar(bar);
}

void showAbout(QWidget* parent)
{
    // Allocated on the heap because open() returns at once while the box stays up;
    // WA_DeleteOnClose frees it when the user closes it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About ") + productName, aboutText(),
                                QMessageBox::Ok, parent);
    // Plain text keeps the line breaks of aboutText() as they are, without Qt guessing whether the
    // string is rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("aboutPanel"));
    box->open();
}

} // namespace kx57::MainMenu
