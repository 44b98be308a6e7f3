#pragma once

#include "app/model/CalculatorKey.h"
#include "app/model/Direction.h"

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
// editors and the menus keep working. Holding Ctrl reveals the shortcut badges;
// Ctrl+F6 stops a running program from anywhere.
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

    // One key-down as the router reads it; Shift is not read. `meta` is the Meta
    // (Super) key. `characters` is the text the key types (UTF-8), possibly empty.
    struct KeyStroke {
        PhysicalKey key = PhysicalKey::other;
        bool control = false;
        bool meta = false;
        bool alt = false;
        std::string characters;

        static KeyStroke from(const QKeyEvent& event);
    };

    // What the router does with a stroke.
    struct Action {
        enum class Kind { pass, swallow, press, arrow, insert, stopProgram };
        Kind kind = Kind::pass;
        const CalculatorKey* key = nullptr;  // press: the key of Keys::all()
        Direction direction = Direction::up; // arrow
        std::string text{};                  // insert

        static Action pressing(const CalculatorKey& key) { return {Kind::press, &key, {}, {}}; }
        static Action moving(Direction direction) { return {Kind::arrow, nullptr, direction, {}}; }
        static Action inserting(std::string text) { return {Kind::insert, nullptr, {}, std::move(text)}; }

        bool used() const { return kind != Kind::pass; }
        friend bool operator==(const Action&, const Action&) = default;
    };

    // Installs the key watch on the running application (if there is one) and the
    // observer that hides the badges when the application stops being active.
    explicit KeyboardRouter(AppModel& model, QObject* parent = nullptr);
    ~KeyboardRouter() override;

    // Handles one key-down; true when it was used and must not reach the window.
    bool handle(const KeyStroke& stroke);
    bool handle(const QKeyEvent& event);
    // The decision alone, without acting on it.
    Action route(const KeyStroke& stroke) const;

    // What a modifier change does: badges shown exactly while Ctrl is held.
    void setControlHeld(bool held);

    // Removes the key watch and the observer; harmless twice. handle() still
    // works when called directly.
    void stop();
    bool isWatching() const { return watching_; }

    // Whether the focused widget is editable text (a line edit, a text editor,
    // an editable spin or combo box), which keeps every key but Ctrl+F6.
    static bool editableTextHasFocus();
    // Whether a dialog, alert, open menu or the menu bar has the keyboard: its Return,
    // Escape, arrows and letters are its own, not the calculator's.
    static bool dialogOrMenuOpen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void perform(const Action& action);

    QPointer<AppModel> model_;
    bool watching_ = false;
    QMetaObject::Connection deactivationObserver_;
};

} // namespace kx57
