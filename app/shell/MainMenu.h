#pragma once

#include <QString>

class QMainWindow;
class QWidget;

namespace kx57 {

class ApplicationDelegate;

// The window's menu bar: the application menu (about, quit), File (notebook
// and TI-BASIC files, through the delegate) and Edit (the standard editing
// commands of whatever text view has focus).
namespace MainMenu {

// The product version: the application's own when it has one, else 0.1.0.
QString version();
// The about panel's text: name, version and the two credit lines.
QString aboutText();

void install(QMainWindow& window, ApplicationDelegate& delegate);
// Opens the about panel over the window and returns at once.
void showAbout(QWidget* parent);

} // namespace MainMenu
} // namespace kx57
