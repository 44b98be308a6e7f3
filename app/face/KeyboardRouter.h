#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <string>

class QKeyEvent;

namespace kx57 {

class AppModel;

// Drives the calculator from the hardware keyboard. Watches every key press of
// the application before the focused widget sees it (an event filter on the
// application), turns calculator keys into model presses, arrows and typed
// letters, swallows what it used and passes everything else on, so text fields,
// editors and the menus keep working. Holding Ctrl (the platform's command key)
// reveals the shortcut badges; Ctrl+F6 stops a running program from anywhere.
class KeyboardRouter : public QObject {
    Q_OBJECT

public:
    // The physical keys with fixed actions; every other key is `other`.
    enum class PhysicalKey {
        other,
        returnKey,
        keypadEnter,
        backspace,
        forwardDelete,
        escape,
        f2,
        f3,
        f4,
        f5,
        f6,
        left,
        right,
        down,
        up,
    };

    // One key-down as the router reads it. `command` is Ctrl here, `control` the
    // Meta (Super) key and `option` Alt; Shift is not read. `characters` is the
    // text the key types (UTF-8), possibly empty.
    struct KeyStroke {
        PhysicalKey key = PhysicalKey::other;
        bool command = false;
        bool control = false;
        bool option = false;
        std::string characters;

        static KeyStroke from(const QKeyEvent& event);
    };

    // What the router does with a stroke.
    struct Action {
        enum class Kind { pass, swallow, press, arrow, insert, stopProgram };
        Kind kind = Kind::pass;
        std::string text; // key title, direction or inserted text

        bool used() const { return kind != Kind::pass; }
        friend bool operator==(const Action&, const Action&) = default;
    };

    // Installs the key watch on the running application (if there is one) and the
    // observer that hides the badges when the application is deactivated.
    explicit KeyboardRouter(AppModel& model, QObject* parent = nullptr);
    ~KeyboardRouter() override;

    // Handles one key-down; true when it was used and must not reach the window.
    bool handle(const KeyStroke& stroke);
    bool handle(const QKeyEvent& event);
    // The decision alone, without acting on it.
    Action route(const KeyStroke& stroke) const;

    // What a modifier change does: badges shown exactly while Ctrl is held.
    void setCommandHeld(bool held);

    // Removes the key watch and the observer; harmless twice. handle() still
    // works when called directly.
    void stop();
    bool isWatching() const { return watching_; }

    // Whether the focused widget is editable text (a line edit, a text editor,
    // an editable spin or combo box), which keeps every key but Ctrl+F6.
    static bool editableTextHasFocus();
    // Whether a dialog, alert or open menu has the keyboard: its Return,
    // Escape, arrows and letters are its own, not the calculator's.
    static bool dialogOrMenuOpen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void perform(const Action& action);
    void press(const std::string& title);

    QPointer<AppModel> model_;
    bool watching_ = false;
    QMetaObject::Connection resignObserver_;
};

} // namespace kx57
