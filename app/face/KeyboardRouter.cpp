/*
 * Watches the application's key events through an event filter and turns them into calculator
 * actions. An event becomes a KeyStroke, route() chooses an Action from it, and perform() carries
 * that out on the model; handle() joins the two steps. A ShortcutOverride runs route() alone, to
 * claim the key ahead of the menus, and the KeyPress that follows runs both. Modifier keys take
 * their own path, which shows or hides the shortcut badges. Routing also depends on the current
 * focus, open dialogs or menus and whether a program is active, so the same stroke can lead to
 * different actions.
 */
#include "app/face/KeyboardRouter.h"

#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "base/IndexedText.h"
#include "base/Unicode.h"
#include "core/engine/CalculatorVariables.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <string_view>

namespace kx57 {

namespace {

using Action = KeyboardRouter::Action;
using PhysicalKey = KeyboardRouter::PhysicalKey;

// Letters, digits and signs come out as other; route() tells them apart by their text instead.
PhysicalKey physicalKey(int key)
{
    switch (key) {
    case Qt::Key_Return: return PhysicalKey::returnKey;
    case Qt::Key_Enter: return PhysicalKey::keypadEnter;
    case Qt::Key_Backspace: return PhysicalKey::backspace;
    case Qt::Key_Delete: return PhysicalKey::forwardDelete;
    case Qt::Key_Escape: return PhysicalKey::escape;
    case Qt::Key_F2: return PhysicalKey::f2;
    case Qt::Key_F3: return PhysicalKey::f3;
    case Qt::Key_F4: return PhysicalKey::f4;
    case Qt::Key_F5: return PhysicalKey::f5;
    case Qt::Key_F6: return PhysicalKey::f6;
    case Qt::Key_Left: return PhysicalKey::left;
    case Qt::Key_Right: return PhysicalKey::right;
    case Qt::Key_Down: return PhysicalKey::down;
    case Qt::Key_Up: return PhysicalKey::up;
    default: return PhysicalKey::other;
    }
}

// Empty text counts as not printable, so KeyStroke::from also tries the key code when the platform
// reports no text at all.
bool printable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (char32_t scalar : text.toUcs4())
        if (!QChar::isPrint(scalar))
            return false;
    return true;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool oneCharacter(const std::string& text) { return IndexedText(text).size() == 1; }

// Decodes the UTF-8 first, so that a letter such as é is tested as one code point and not as two
// bytes.
bool containsLetter(const std::string& text)
{
    for (char32_t scalar : QString::fromStdString(text).toUcs4())
        if (QChar::isLetter(scalar))
            return true;
    return false;
}

Action pressing(KeyId id) { return Action::pressing(Keys::key(id)); }

} // namespace

KeyboardRouter::KeyStroke KeyboardRouter::KeyStroke::from(const QKeyEvent& event)
{
    KeyStroke stroke;
    stroke.key = physicalKey(event.key());
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    stroke.control = modifiers.testFlag(Qt::ControlModifier);
    stroke.meta = modifiers.testFlag(Qt::MetaModifier);
    stroke.alt = modifiers.testFlag(Qt::AltModifier);
    QString text = event.text();
    if (!printable(text)) {
        // With Ctrl held the platform reports control codes; the key itself
        // names the character (Qt's codes for printable keys are their
        // characters, letters in capitals).
        text.clear();
        const int key = event.key();
        // Qt's codes for keys without a character, such as Escape and the arrows, start at
        // 0x01000000 and are kept out here. Ctrl+Q, for example, may arrive as control code 0x11
        // with key 0x51, which gives "Q" and then "q".
        if (stroke.control && key > 0 && key < 0x01000000 && QChar::isPrint(char32_t(key)))
            text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1).toLower();
    }
    stroke.characters = text.toStdString();
    return stroke;
}

KeyboardRouter::KeyboardRouter(AppModel& model, QObject* parent) : QObject(parent), model_(&model)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        watching_ = true;
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Held by the model, not by the router: the badges still disappear when
        // the user switches away, even though Ctrl's release is never seen.
        QPointer<AppModel> weak(&model);
        // With the model as context object, Qt drops the connection when the model is destroyed.
        // The handle is kept so that stop() can end it earlier.
        deactivationObserver_ = connect(
            app, &QGuiApplication::applicationStateChanged, &model,
            [weak](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive && weak)
                    weak->setShortcutsVisible(false);
            },
            Qt::QueuedConnection);
    }
}

KeyboardRouter::~KeyboardRouter() = default;

// Ends both the key filter and the deactivation watch; a second call finds both cleared and does
// nothing. Direct calls to handle() still work afterwards.
void KeyboardRouter::stop()
{
    if (watching_) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        watching_ = false;
    }
    if (deactivationObserver_) {
        disconnect(deactivationObserver_);
        deactivationObserver_ = {};
    }
}

// Read-only fields do not count, so the calculator still takes keys while one has the focus.
// QTextEdit and QPlainTextEdit are unrelated classes and need separate tests.
bool KeyboardRouter::editableTextHasFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(focus))
        return !rich->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        return !spin->isReadOnly();
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return false;
}

bool KeyboardRouter::dialogOrMenuOpen()
{
    // The menu bar has the focus while it is walked with the keyboard.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
            qobject_cast<QMenuBar*>(QApplication::focusWidget()));
}

void KeyboardRouter::setControlHeld(bool held)
{
    if (model_)
        model_->setShortcutsVisible(held);
}

// The order of the tests matters: Ctrl+F6 stops an active program even inside an editor, but
// otherwise presses the on key, and then not while an editor or menu has the keyboard. This method
// must not act on the model, because eventFilter may call it twice for one keystroke.
KeyboardRouter::Action KeyboardRouter::route(const KeyStroke& stroke) const
{
    if (!model_)
        return {};
    const bool control = stroke.control;
    // Before the focus test: stops a program even from inside an editor.
    if (control && stroke.key == PhysicalKey::f6 && model_->programActive())
        return Action{Action::Kind::stopProgram};
    if (editableTextHasFocus() || dialogOrMenuOpen())
        return {};
    if (stroke.meta || stroke.alt)
        return {};

    // Enter, the delete keys, Escape and the arrows act with or without Ctrl. A function key
    // without Ctrl leaves the switch and normally ends at the empty text test below.
    switch (stroke.key) {
    case PhysicalKey::returnKey:
    case PhysicalKey::keypadEnter: return pressing(KeyId::enter);
    case PhysicalKey::backspace:
    case PhysicalKey::forwardDelete: return pressing(KeyId::del);
    case PhysicalKey::escape: return pressing(KeyId::clear);
    case PhysicalKey::left: return Action::moving(Direction::left);
    case PhysicalKey::right: return Action::moving(Direction::right);
    case PhysicalKey::down: return Action::moving(Direction::down);
    case PhysicalKey::up: return Action::moving(Direction::up);
    case PhysicalKey::f2:
        if (control)
            return pressing(KeyId::second);
        break;
    case PhysicalKey::f3:
        if (control)
            return pressing(KeyId::zoom);
        break;
    case PhysicalKey::f4:
        if (control)
            return pressing(KeyId::square);
        break;
    case PhysicalKey::f5:
        if (control)
            return pressing(KeyId::sin);
        break;
    case PhysicalKey::f6:
        if (control)
            return pressing(KeyId::on);
        break;
    case PhysicalKey::other: break;
    }

    const std::string& text = stroke.characters;
    if (text.empty())
        return {};
    if (!control) {
        // text.size() counts UTF-8 bytes, so text[0] is looked up only when it is the whole
        // character.
        if (oneCharacter(text) && text.size() == 1 && std::string_view("0123456789.+-*/^(),").find(text[0]) != std::string_view::npos) {
            for (const CalculatorKey& key : Keys::all())
                if (key.input && *key.input == text)
                    return Action::pressing(key);
            // No key types this character. perform() does nothing for swallow, and returning here
            // keeps the character from the tests below.
            return Action{Action::Kind::swallow};
        }
        // Must come before the letter test, which would otherwise insert x as a letter instead of
        // pressing the variable key.
        if (text == "x" || text == "X")
            return pressing(KeyId::variable);
        if (text == "=")
            return pressing(KeyId::enter);
        if (oneCharacter(text) && containsLetter(text))
            return Action::inserting(CalculatorVariables::uppercasedName(text));
        return {};
    }
    const std::string lower = Unicode::lowercased(text);
    // Tested before the key search, so these four stay with the menus even if a key has one of
    // them as its shortcut.
    if (lower == "q" || lower == "o" || lower == "s" || lower == "z")
        return {}; // the menus' Quit, Open, Save and Undo
    const std::string upper = Unicode::uppercased(text);
    // The first match in the order of Keys::all() wins. The second key is left out because Ctrl+F2
    // presses it above.
    for (const CalculatorKey& key : Keys::all())
        if (key.shortcut == upper && key.keyId != KeyId::second)
            return Action::pressing(key);
    return {};
}

void KeyboardRouter::perform(const Action& action)
{
    if (!model_)
        return;
    switch (action.kind) {
    case Action::Kind::pass:
    case Action::Kind::swallow: break;
    // A press action must carry a key, as Action::pressing gives it; the pointer is not tested
    // here.
    case Action::Kind::press: model_->press(*action.key); break;
    case Action::Kind::arrow: model_->arrow(action.direction); break;
    case Action::Kind::insert: model_->insert(action.text); break;
    case Action::Kind::stopProgram: model_->stopProgram(); break;
    }
}

bool KeyboardRouter::handle(const KeyStroke& stroke)
{
    // The action is chosen before the model changes, so the result tells whether this stroke was
    // taken, whatever state perform() leaves behind.
    const Action action = route(stroke);
    perform(action);
    return action.used();
}

bool KeyboardRouter::handle(const QKeyEvent& event) { return handle(KeyStroke::from(event)); }

bool KeyboardRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isModifierKey(key->key())) {
        // A modifier change; never swallowed. Ctrl's own release still carries
        // the modifier on some platforms, so its press and release decide.
        if (type != QEvent::ShortcutOverride && watched->isWidgetType()) {
            // Releasing Ctrl hides the badges even if modifiers() still reports it. For another
            // modifier the flag decides: pressing Shift while Ctrl is held keeps them shown.
            if (key->key() == Qt::Key_Control)
                setControlHeld(type == QEvent::KeyPress);
            else
                setControlHeld(key->modifiers().testFlag(Qt::ControlModifier));
        }
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // A key the calculator takes must not fire a menu shortcut first.
        if (route(KeyStroke::from(*key)).used()) {
            key->accept();
            return true;
        }
        return false;
    }
    // Key presses reach the window first and then its widget: act once, on the
    // widget.
    if (type != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Returning true keeps a taken key from the widget. Auto-repeated presses are not told apart,
    // so a held key is routed again at each repeat.
    return handle(*key);
}

} // namespace kx57
