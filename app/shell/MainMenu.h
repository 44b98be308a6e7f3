#pragma once

#include <QString>

#include <functional>

class QMainWindow;
class QWidget;

namespace kx57 {

// The window's menu bar: the application menu (about, quit), File (notebook
// and TI-BASIC files, through the actions the shell gives) and Edit (the
// standard editing commands of whatever text view has focus).
namespace MainMenu {

// What the application and File items do.
struct Actions {
    std::function<void()> about;
    std::function<void()> openNotebook;
    std::function<void()> saveNotebook;
    std::function<void()> openProgram;
    std::function<void()> saveProgram;
};

// The Edit menu's commands.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

// Whether the command can act on the widget: editable and read-only text
// fields and editors, labels whose text can be selected, and cell output.
bool canPerform(EditCommand command, const QWidget* target);
// Carries the command out on the widget when it can act on it.
void perform(EditCommand command, QWidget* target);

// The product version: the application's own when it has one, else 0.1.0.
QString version();
// The about panel's text: name, version and the two credit lines.
QString aboutText();

void install(QMainWindow& window, const Actions& actions);
// Opens the about panel over the window and returns at once.
void showAbout(QWidget* parent);

} // namespace MainMenu
} // namespace kx57
