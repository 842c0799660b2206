#pragma once
// Actions, keystrokes, key maps and the one key dispatcher of the window process.
//
// An action is a name "namespace::Name". A key map binds a keystroke sequence to an action in a context
// predicate ("MarkdownDocument > VornInput"). Widgets carry key contexts and action handlers. The dispatcher,
// an application event filter, resolves each key press from the focus widget up: bindings whose context
// matches deeper in the widget tree win over shallower ones, later bindings over earlier ones at the same
// depth. The action then runs through the capture handlers (root to focus) and the bubble handlers (focus to
// root); the first handler that takes it ends the press. A key that no handler takes goes back to the widget.
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

class QKeyEvent;
class QWidget;

namespace vorn_qt::actions {

// One key with its modifiers. "secondary" is Ctrl on this platform and parses to `control`.
struct Keystroke {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;
    bool function = false;
    std::string key;  // lower case: "p", "tab", "f6", "pageup", "-"

    bool operator==(const Keystroke&) const = default;
    // Canonical text: modifiers in the order ctrl, alt, shift, super, fn, then the key ("ctrl-shift-p").
    std::string text() const;
};

// One keystroke such as "secondary-shift-p" or "ctrl--". Errors name what is wrong ("unknown modifier x").
vorn::Result<Keystroke> parse_keystroke(std::string_view text);
// A chord sequence: keystrokes separated by white space ("ctrl-k ctrl-s"); an empty text is an error.
vorn::Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text);
// The keystroke of a key press; none for a press of a modifier alone or a key without a name.
std::optional<Keystroke> keystroke_of(const QKeyEvent& event);

// The key contexts of one widget: identifiers such as "VornInput".
using Context = std::vector<std::string>;

// A context predicate: identifiers, "!", "&&", "||", parentheses and "A > B" (B here with A further up).
class Predicate {
  public:
    static vorn::Result<Predicate> parse(std::string_view text);
    // Whether the predicate holds at `depth` of the stack (root first, focus last).
    bool matches(const std::vector<const Context*>& stack, std::size_t depth) const;

    struct Node;

  private:
    std::shared_ptr<const Node> root_;
};

// Declares an action name; key bindings and handlers may only name declared actions.
void declare(std::string_view action);
bool is_declared(std::string_view action);

struct Binding {
    std::vector<Keystroke> keys;
    std::string action;
    std::string context_text;            // empty: the binding holds everywhere, below every context
    std::optional<Predicate> predicate;  // parsed context_text
};

class KeyMap {
  public:
    // Adds a binding; a text that does not parse or an undeclared action stops the program.
    void bind(std::string_view keys, std::string_view action, std::string_view context = {});
    const std::vector<Binding>& bindings() const { return bindings_; }
    void clear() { bindings_.clear(); }

  private:
    std::vector<Binding> bindings_;
};

// The application's key map.
KeyMap& keymap();

// Key contexts and handlers carried by widgets.
void set_key_context(QWidget* widget, std::string_view context);  // space-separated identifiers
Context key_context(const QWidget* widget);

enum class Phase { Capture, Bubble };
// A handler answers whether it took the action; false lets the action travel on. A handler run by a key press
// closes widgets with deleteLater (the press's receiver must outlive its delivery).
using Handler = std::function<bool()>;
void on_action(QWidget* widget, std::string_view action, Handler handler, Phase phase = Phase::Bubble);

// Runs `action` along the path from the root to `focus` and back; whether a handler took it.
bool dispatch(QWidget* focus, std::string_view action);

// The application event filter. install() puts it on the running application once.
class Dispatcher : public QObject {
  public:
    static Dispatcher& install();
    // The keystrokes held while a chord waits for its next key (empty when none).
    const std::vector<Keystroke>& pending() const { return pending_; }
    // How long a started chord waits for its next key.
    static constexpr std::chrono::milliseconds chord_wait{1000};

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Resolves one keystroke for `focus`; whether it was consumed (dispatched or held as a chord start).
    bool press(QWidget* focus, const Keystroke& keystroke);

  private:
    Dispatcher() = default;
    bool resolve(QWidget* focus, const std::vector<Keystroke>& sequence, bool& waits);

    std::vector<Keystroke> pending_;
    QPointer<QWidget> pending_focus_;
    std::chrono::nanoseconds pending_at_{0};
};

}  // namespace vorn_qt::actions
