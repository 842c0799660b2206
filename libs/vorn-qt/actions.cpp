/*
 * Turns key presses into named actions and runs them through handlers attached to widgets. Binding
 * texts and Qt key events are both reduced to Keystroke values, which can then be compared
 * directly. The event filter hands a press to press, which appends it to any held chord and asks
 * resolve to rank the matching bindings and run their handlers along the widget path. The declared
 * names, the key map and the dispatcher are process-wide statics used without locks, so they
 * belong to one thread. An action must be declared before a binding or handler names it, or the
 * program stops.
 */
#include "vorn-qt/actions.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "vorn-base/contract.hpp"
#include "vorn-qt/clock.hpp"

namespace vorn_qt::actions {

namespace {

// These names must agree with the table in keystroke_of: a name found only here would parse in a
// binding but never equal a key press.
constexpr std::array<std::string_view, 19> named_keys = {
    "enter", "tab",  "escape", "backspace", "delete", "insert", "home",        "end",   "pageup",  "pagedown",
    "up",    "down", "left",   "right",     "space",  "menu",   "printscreen", "pause", "capslock"};

// Accepts "f1" to "f35", the same range that keystroke_of produces. The length limit keeps n at 99
// or less, so it cannot overflow, and leaves a lone "f" to be treated as a letter.
bool is_function_key(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 35;
}

// Whether `key` is one Unicode scalar value in UTF-8.
bool is_one_character(std::string_view key) {
    if (key.empty()) return false;
    auto lead = static_cast<unsigned char>(key[0]);
    // The high bits of the first byte give the length of the sequence: for "é" (C3 A9), 0xC3 >> 5
    // is 6, so the length is 2. A continuation byte in first place gives 0, which no non-empty key
    // can equal.
    std::size_t len = lead < 0x80           ? 1
                      : (lead >> 5) == 0x6  ? 2
                      : (lead >> 4) == 0xe  ? 3
                      : (lead >> 3) == 0x1e ? 4
                                            : 0;
    return len == key.size();
}

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which bytes above 0x7F become where char is
    // signed, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string Keystroke::text() const {
    std::string out;
    if (control) out += "ctrl-";
    if (alt) out += "alt-";
    if (shift) out += "shift-";
    if (platform) out += "super-";
    if (function) out += "fn-";
    return out + key;
}

// Splits at the last dash: the key stands after it, the modifiers before it. A dash as the key
// itself would confuse that split, so "-" and texts ending in "--" are taken out first.
vorn::Result<Keystroke> parse_keystroke(std::string_view text) {
    if (text.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "an empty keystroke");
    Keystroke ks;
    std::string_view mods;
    std::string_view key;
    if (text == "-") {
        key = text;
    } else if (text.size() >= 2 && text.substr(text.size() - 2) == "--") {
        // "ctrl--" gives the key "-" and the modifiers "ctrl"; a bare "--" leaves no modifier text
        // and fails.
        key = "-";
        mods = text.substr(0, text.size() - 2);
        if (mods.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "an empty modifier");
    } else {
        auto dash = text.rfind('-');
        if (dash == std::string_view::npos) {
            key = text;
        } else {
            key = text.substr(dash + 1);
            mods = text.substr(0, dash);
            if (key.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "no key after the modifiers");
            if (mods.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "an empty modifier");
        }
    }
    while (!mods.empty()) {
        auto dash = mods.find('-');
        auto mod = mods.substr(0, dash);
        // The last modifier has no dash after it. Without the explicit empty view, npos + 1 would
        // wrap to 0 and the loop would read the same modifier for ever.
        mods = dash == std::string_view::npos ? std::string_view{} : mods.substr(dash + 1);
        if (mod == "ctrl" || mod == "control" || mod == "secondary") {
            ks.control = true;
        } else if (mod == "alt") {
            ks.alt = true;
        } else if (mod == "shift") {
            ks.shift = true;
        } else if (mod == "cmd" || mod == "super" || mod == "win" || mod == "platform") {
            ks.platform = true;
        } else if (mod == "fn") {
            ks.function = true;
        } else {
            return vorn::fail(vorn::ErrorKind::InvalidInput, "unknown modifier " + std::string(mod));
        }
    }
    // Only single characters are lowered, so "P" means "p" and does not imply shift. Longer names
    // must already be in lower case: "Tab" and "F6" are refused as unknown keys.
    std::string name = is_one_character(key) ? lower(key) : std::string(key);
    bool known = is_one_character(name) || is_function_key(name) ||
                 std::find(named_keys.begin(), named_keys.end(), name) != named_keys.end();
    if (!known) return vorn::fail(vorn::ErrorKind::InvalidInput, "unknown key " + std::string(key));
    ks.key = std::move(name);
    return ks;
}

vorn::Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text) {
    std::vector<Keystroke> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        // i equals j only when white space ends the text, and then there is no keystroke to parse.
        if (j > i) {
            auto ks = parse_keystroke(text.substr(i, j - i));
            if (!ks) return std::unexpected(ks.error());
            out.push_back(std::move(*ks));
        }
        i = j;
    }
    if (out.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "no keystroke");
    return out;
}

std::optional<Keystroke> keystroke_of(const QKeyEvent& event) {
    static const std::unordered_map<int, std::string_view> names = {
        {Qt::Key_Return, "enter"},
        {Qt::Key_Enter, "enter"},
        {Qt::Key_Tab, "tab"},
        {Qt::Key_Backtab, "tab"},
        {Qt::Key_Escape, "escape"},
        {Qt::Key_Backspace, "backspace"},
        {Qt::Key_Delete, "delete"},
        {Qt::Key_Insert, "insert"},
        {Qt::Key_Home, "home"},
        {Qt::Key_End, "end"},
        {Qt::Key_PageUp, "pageup"},
        {Qt::Key_PageDown, "pagedown"},
        {Qt::Key_Up, "up"},
        {Qt::Key_Down, "down"},
        {Qt::Key_Left, "left"},
        {Qt::Key_Right, "right"},
        {Qt::Key_Space, "space"},
        {Qt::Key_Menu, "menu"},
        {Qt::Key_Print, "printscreen"},
        {Qt::Key_Pause, "pause"},
        {Qt::Key_CapsLock, "capslock"},
    };
    Keystroke ks;
    const int key = event.key();
    const auto mods = event.modifiers();
    ks.control = mods & Qt::ControlModifier;
    ks.alt = mods & Qt::AltModifier;
    // Qt reports Shift+Tab as Key_Backtab. It becomes "tab" with shift set, so that a "shift-tab"
    // binding matches.
    ks.shift = (mods & Qt::ShiftModifier) || key == Qt::Key_Backtab;
    ks.platform = mods & Qt::MetaModifier;
    if (auto it = names.find(key); it != names.end()) {
        ks.key = it->second;
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // The F key codes are consecutive: Key_F6 is Key_F1 + 5, which gives "f6".
        ks.key = "f" + std::to_string(key - Qt::Key_F1 + 1);
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt uses the upper-case code for a letter whether or not Shift is down; the shift flag
        // alone carries that difference.
        ks.key = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    } else if (key > 0x20 && key < 0x7f) {
        ks.key = std::string(1, static_cast<char>(key));
    } else if (key >= 0xa0 && key < 0x01000000) {
        // Below 0x01000000, where Qt's special keys begin, the key code is the Unicode code point.
        // 0xC9 (É) becomes "é", lowered because bindings are written in lower case.
        const char32_t c = static_cast<char32_t>(key);
        ks.key = QString::fromUcs4(&c, 1).toLower().toStdString();
    } else {
        // Modifier keys pressed alone end here. The event filter then returns before press, so
        // holding Ctrl for the second key of a chord does not break the chord.
        return std::nullopt;
    }
    return ks;
}

// ---------------------------------------------------------------------------------------------------------
// Context predicates

struct Predicate::Node {
    // Identifier nodes use only the identifier, Not uses only left, and the other kinds use both
    // children. Nodes are const once built, so copies of a Predicate can share one tree.
    enum class Kind { Identifier, Not, And, Or, Descendant } kind;
    std::string identifier;
    std::shared_ptr<const Node> left, right;

    // Evaluates the node as seen from one stack entry. The depth must be below the stack's size,
    // which Predicate::matches checks before the first call; the recursion only moves to smaller
    // depths.
    bool eval(const std::vector<const Context*>& stack, std::size_t depth) const {
        switch (kind) {
            case Kind::Identifier: {
                const Context& c = *stack[depth];
                return std::find(c.begin(), c.end(), identifier) != c.end();
            }
            case Kind::Not:
                return !left->eval(stack, depth);
            case Kind::And:
                return left->eval(stack, depth) && right->eval(stack, depth);
            case Kind::Or:
                return left->eval(stack, depth) || right->eval(stack, depth);
            case Kind::Descendant:
                if (!right->eval(stack, depth)) return false;
                // The right side must hold at this depth and the left at any smaller one, not just
                // the next one up. With the stack Window, Doc, Input, "Window > Input" holds at
                // depth 2 because Window matches at depth 0.
                for (std::size_t d = 0; d < depth; ++d)
                    if (left->eval(stack, d)) return true;
                return false;
        }
        return false;
    }
};

namespace {

// A recursive-descent parser with one method for each binding strength, from the loosest:
// descendant (">"), either ("||"), both ("&&"), unary ("!", parentheses, names). So "A > B || C &&
// D" reads as A > (B || (C && D)). It keeps only a view, so the text must outlive the parser.
class PredicateParser {
  public:
    explicit PredicateParser(std::string_view text) : text_(text) {}

    vorn::Result<std::shared_ptr<const Predicate::Node>> parse() {
        auto node = descendant();
        if (!node) return node;
        skip();
        // A complete expression may be followed only by white space. "a b" stops after "a" and
        // fails with "unexpected b at 2".
        if (pos_ != text_.size()) return error("unexpected " + std::string(text_.substr(pos_, 1)));
        return node;
    }

  private:
    using Node = Predicate::Node;
    using NodePtr = std::shared_ptr<const Node>;
    using R = vorn::Result<NodePtr>;

    R error(std::string what) const {
        return vorn::fail(vorn::ErrorKind::InvalidInput, what + " at " + std::to_string(pos_));
    }
    void skip() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    bool eat(std::string_view token) {
        // skip never moves past the end, so the substr below cannot throw. Close to the end it
        // yields a shorter piece, which simply does not match.
        skip();
        if (text_.substr(pos_, token.size()) != token) return false;
        pos_ += token.size();
        return true;
    }
    static NodePtr join(Node::Kind kind, NodePtr l, NodePtr r) {
        return std::make_shared<const Node>(Node{kind, {}, std::move(l), std::move(r)});
    }
    R descendant() {
        auto left = either();
        if (!left) return left;
        while (eat(">")) {
            auto right = either();
            if (!right) return right;
            // Chains nest to the left: "A > B > C" becomes (A > B) > C, which needs a B above C
            // and an A above that B.
            left = join(Node::Kind::Descendant, *left, *right);
        }
        return left;
    }
    R either() {
        auto left = both();
        if (!left) return left;
        while (eat("||")) {
            auto right = both();
            if (!right) return right;
            left = join(Node::Kind::Or, *left, *right);
        }
        return left;
    }
    R both() {
        auto left = unary();
        if (!left) return left;
        while (eat("&&")) {
            auto right = unary();
            if (!right) return right;
            left = join(Node::Kind::And, *left, *right);
        }
        return left;
    }
    R unary() {
        if (eat("!")) {
            auto inner = unary();
            if (!inner) return inner;
            return join(Node::Kind::Not, *inner, nullptr);
        }
        if (eat("(")) {
            // Parentheses start again at the loosest level, so a whole ">" expression can be
            // negated, as in "!(A > B)".
            auto inner = descendant();
            if (!inner) return inner;
            if (!eat(")")) return error("a ( without )");
            return inner;
        }
        skip();
        std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        // No name character was found: either another character stands here or the text has ended,
        // as it does after "a &&" or in an empty text.
        if (pos_ == start)
            return error(pos_ < text_.size() ? "unexpected " + std::string(1, text_[pos_])
                                             : "a missing name");
        return std::make_shared<const Node>(
            Node{Node::Kind::Identifier, std::string(text_.substr(start, pos_ - start)), {}, {}});
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

vorn::Result<Predicate> Predicate::parse(std::string_view text) {
    auto root = PredicateParser(text).parse();
    if (!root) return std::unexpected(root.error());
    Predicate p;
    p.root_ = std::move(*root);
    return p;
}

// A depth outside the stack, and so any depth in an empty stack, is no match. The root is set by
// parse, so a default-constructed Predicate must not be asked.
bool Predicate::matches(const std::vector<const Context*>& stack, std::size_t depth) const {
    return depth < stack.size() && root_->eval(stack, depth);
}

// ---------------------------------------------------------------------------------------------------------
// Registry and key map

namespace {
std::unordered_set<std::string>& declared() {
    // As a function-local static the set is built on first use, so actions can be declared even
    // while other static objects are being initialised.
    static std::unordered_set<std::string> names;
    return names;
}
}  // namespace

void declare(std::string_view action) {
    // Both sides of the first "::" need text: "::Name" and "name::" stop the program. Declaring a
    // name twice changes nothing.
    auto sep = action.find("::");
    if (sep == std::string_view::npos || sep == 0 || sep + 2 >= action.size())
        vorn::contract_stop("an action is named namespace::Name, not " + std::string(action));
    declared().emplace(action);
}

bool is_declared(std::string_view action) { return declared().contains(std::string(action)); }

// Everything is checked before the binding is stored, so resolve can rely on at least one key, a
// declared action and a parsed predicate wherever a context was given. Bindings for the same keys
// are all kept; their order settles which is tried first.
void KeyMap::bind(std::string_view keys, std::string_view action, std::string_view context) {
    auto parsed = parse_keystrokes(keys);
    if (!parsed) vorn::contract_stop("bad key binding " + std::string(keys) + ": " + parsed.error().message);
    if (!is_declared(action)) vorn::contract_stop("no action " + std::string(action));
    Binding b{std::move(*parsed), std::string(action), std::string(context), std::nullopt};
    if (!context.empty()) {
        auto predicate = Predicate::parse(context);
        if (!predicate)
            vorn::contract_stop("bad key context " + std::string(context) + ": " + predicate.error().message);
        b.predicate = std::move(*predicate);
    }
    bindings_.push_back(std::move(b));
}

KeyMap& keymap() {
    static KeyMap map;
    return map;
}

// ---------------------------------------------------------------------------------------------------------
// Widget contexts and handlers

namespace {

constexpr const char* handlers_property = "vornActionHandlers";

// The handlers of one widget, a child object so that they go with it.
class Handlers : public QObject {
  public:
    using QObject::QObject;
    struct Entry {
        std::string action;
        Phase phase;
        Handler handler;
    };
    std::vector<Entry> entries;
    Context context;
};

Handlers* handlers_of(const QWidget* w) {
    // A widget without the property yields a null pointer. The static_cast relies on
    // ensure_handlers being the one place that writes this property.
    return static_cast<Handlers*>(qvariant_cast<QObject*>(w->property(handlers_property)));
}

Handlers& ensure_handlers(QWidget* w) {
    if (auto* h = handlers_of(w)) return *h;
    auto* h = new Handlers(w);
    // Stored as QObject* because handlers_of reads that exact type back.
    w->setProperty(handlers_property, QVariant::fromValue<QObject*>(h));
    return *h;
}

}  // namespace

// Replaces the widget's earlier context. An empty text leaves an empty one, which resolve does not
// count as a level.
void set_key_context(QWidget* widget, std::string_view context) {
    Context ids;
    std::size_t i = 0;
    while (i < context.size()) {
        while (i < context.size() && context[i] == ' ') ++i;
        std::size_t j = context.find(' ', i);
        if (j == std::string_view::npos) j = context.size();
        if (j > i) ids.emplace_back(context.substr(i, j - i));
        i = j;
    }
    ensure_handlers(widget).context = std::move(ids);
}

Context key_context(const QWidget* widget) {
    auto* h = handlers_of(widget);
    return h ? h->context : Context{};
}

void on_action(QWidget* widget, std::string_view action, Handler handler, Phase phase) {
    if (!is_declared(action)) vorn::contract_stop("no action " + std::string(action));
    // Handlers for the same action on one widget are all kept and run in the order they were
    // added, in either phase.
    ensure_handlers(widget).entries.push_back({std::string(action), phase, std::move(handler)});
}

namespace {

// The widgets from the window down to `focus` that carry handlers or contexts, root first.
std::vector<Handlers*> path_of(QWidget* focus) {
    // parentWidget does not stop at a window, so the path from a dialog goes on into the widget
    // that is its parent.
    std::vector<Handlers*> path;
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (auto* h = handlers_of(w)) path.push_back(h);
    std::reverse(path.begin(), path.end());
    return path;
}

// Handlers may add handlers or delete widgets (a dialog closing on Escape): each one is copied before it
// runs and its widget is checked before the next is read.
bool run_phase(const std::vector<QPointer<Handlers>>& path, std::string_view action, Phase phase, bool down) {
    const std::size_t n = path.size();
    for (std::size_t k = 0; k < n; ++k) {
        // For three widgets, capture visits 0, 1, 2 and bubble 2, 1, 0. The pointer turns null
        // once a handler has deleted that widget, and the inner loop then ends.
        const QPointer<Handlers>& h = path[down ? k : n - 1 - k];
        // An index, with the size read again each time, survives a handler that adds entries; an
        // iterator could be left dangling when the vector grows.
        for (std::size_t i = 0; h && i < h->entries.size(); ++i) {
            if (h->entries[i].phase != phase || h->entries[i].action != action) continue;
            Handler handler = h->entries[i].handler;
            if (handler()) return true;
        }
    }
    return false;
}

bool run(const std::vector<QPointer<Handlers>>& path, std::string_view action) {
    // A capture handler that returns true ends the run, so no bubble handler sees the action.
    return run_phase(path, action, Phase::Capture, true) || run_phase(path, action, Phase::Bubble, false);
}

std::vector<QPointer<Handlers>> guarded(const std::vector<Handlers*>& path) {
    return {path.begin(), path.end()};
}

}  // namespace

bool dispatch(QWidget* focus, std::string_view action) {
    return focus && run(guarded(path_of(focus)), action);
}

// ---------------------------------------------------------------------------------------------------------
// The dispatcher

Dispatcher& Dispatcher::install() {
    // The lambda runs on the first call only, so the filter is installed once. The QApplication
    // must exist by then, as it becomes the dispatcher's parent.
    static Dispatcher* dispatcher = [] {
        auto* d = new Dispatcher;
        d->setParent(qApp);
        qApp->installEventFilter(d);
        return d;
    }();
    return *dispatcher;
}

bool Dispatcher::eventFilter(QObject* watched, QEvent* event) {
    // The application filter sees the events of all objects, including window objects that are not
    // widgets. The widget check makes the cast below valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Qt offers an unaccepted key to each parent in turn; only its first receiver resolves it. A window
    // the application does not count as active (its dialog closed and nothing activated it again) still
    // gets keys, at its own focus widget: the contexts are that widget's.
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = widget->window()->focusWidget();
    // With a focus widget only that widget resolves the key; without one only the window itself
    // does. Parents that are offered the same key later are turned away here.
    if (focus ? widget != focus : !widget->isWindow()) return false;
    auto ks = keystroke_of(*static_cast<QKeyEvent*>(event));
    if (!ks) return false;
    return press(widget, *ks);
}

bool Dispatcher::press(QWidget* focus, const Keystroke& keystroke) {
    const auto now = clock().now();
    // A held chord is dropped when the focus has moved or more than 1000 ms have passed; at
    // exactly 1000 ms it still counts. If its widget was deleted, pending_focus_ is null and
    // differs from the new focus.
    if (!pending_.empty() && (pending_focus_ != focus || now - pending_at_ > chord_wait)) pending_.clear();
    std::vector<Keystroke> sequence = pending_;
    sequence.push_back(keystroke);
    bool waits = false;
    // A complete binding comes before waiting. With both "ctrl-k" and "ctrl-k ctrl-s" bound,
    // Ctrl+K starts the chord only if no handler takes the shorter binding's action.
    if (resolve(focus, sequence, waits)) {
        pending_.clear();
        return true;
    }
    if (waits) {
        pending_ = std::move(sequence);
        pending_focus_ = focus;
        pending_at_ = now;
        return true;
    }
    // A key that does not continue the chord is tried again by itself: after a held Ctrl+K, an
    // unbound P is resolved as plain "p". pending_ is cleared first, so this recursion goes one
    // level deep at most.
    const bool was_pending = !pending_.empty();
    pending_.clear();
    if (was_pending) return press(focus, keystroke);
    return false;
}

bool Dispatcher::resolve(QWidget* focus, const std::vector<Keystroke>& sequence, bool& waits) {
    auto path = path_of(focus);
    // Only widgets with a context count, so a depth here is an index into this stack and not into
    // the widget path.
    std::vector<const Context*> stack;
    for (Handlers* h : path)
        if (!h->context.empty()) stack.push_back(&h->context);

    struct Match {
        int depth;
        std::size_t index;
    };
    std::vector<Match> full;
    const auto& bindings = keymap().bindings();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        // The keys typed so far must be a prefix of the binding. Equal length makes a full match;
        // a longer binding only sets waits, which press reads when nothing was run.
        if (b.keys.size() < sequence.size() || !std::equal(sequence.begin(), sequence.end(), b.keys.begin()))
            continue;
        // Bindings without a predicate keep -1 and so rank below every context match, as those
        // start at 0. The search runs from the focus upward to find the deepest match.
        int depth = -1;
        if (b.predicate) {
            for (int d = static_cast<int>(stack.size()) - 1; d >= 0; --d)
                if (b.predicate->matches(stack, static_cast<std::size_t>(d))) {
                    depth = d;
                    break;
                }
            if (depth < 0) continue;
        }
        if (b.keys.size() == sequence.size())
            full.push_back({depth, i});
        else
            waits = true;
    }
    // Matches given as (depth, index) of (1, 0), (2, 3) and (2, 5) are tried as (2, 5), (2, 3),
    // (1, 0). Indexes are unique, so there are no ties.
    std::sort(full.begin(), full.end(), [](const Match& a, const Match& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
    });
    // The path is guarded before the first handler runs, since a handler that declines may still
    // delete widgets before the next match is tried.
    const auto handlers = guarded(path);
    for (const Match& m : full)
        if (run(handlers, bindings[m.index].action)) return true;
    return false;
}

}  // namespace vorn_qt::actions
