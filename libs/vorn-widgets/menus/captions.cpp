/*
 * Finds the key text a menu row shows for its action. It rebuilds the stack of key contexts from
 * the window down to the focus, ranks the action's bindings by the deepest context they match, and
 * joins the winner's keystrokes with spaces.
 */
#include "vorn-widgets/menus/captions.hpp"

#include <QWidget>

#include <algorithm>
#include <vector>

#include "vorn-qt/actions.hpp"

namespace vorn_widgets::menus::model {

namespace acts = vorn_qt::actions;

std::optional<std::string> binding_caption(const QWidget* window, std::string_view action) {
    if (!window) return std::nullopt;
    const QWidget* top = window->window();
    const QWidget* focus = top->focusWidget() ? top->focusWidget() : top;
    // The key contexts from the window down to the focus, as the dispatcher stacks them.
    std::vector<acts::Context> contexts;
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        auto context = acts::key_context(w);
        if (!context.empty()) contexts.push_back(std::move(context));
        // A window can have a parent widget of its own; without this stop the contexts of its
        // owner would join the stack.
        if (w == top) break;
    }
    std::reverse(contexts.begin(), contexts.end());
    std::vector<const acts::Context*> stack;
    // Pointers are taken once contexts has stopped growing, since growth could move its elements.
    for (const auto& c : contexts) stack.push_back(&c);

    const acts::Binding* best = nullptr;
    // Starts below -1, so that a binding without a context can still win.
    int best_depth = -2;
    for (const acts::Binding& b : acts::keymap().bindings()) {
        if (b.action != action) continue;
        int depth = -1;  // a binding without a context holds everywhere, below every context
        if (b.predicate) {
            depth = -2;
            for (int d = static_cast<int>(stack.size()) - 1; d >= 0; --d)
                if (b.predicate->matches(stack, static_cast<std::size_t>(d))) {
                    depth = d;
                    break;
                }
            if (depth == -2) continue;
        }
        if (depth >= best_depth) {  // at equal depth the later binding wins
            best = &b;
            best_depth = depth;
        }
    }
    if (!best) return std::nullopt;
    std::string caption;
    for (const acts::Keystroke& k : best->keys) {
        if (!caption.empty()) caption += ' ';
        caption += k.text();
    }
    return caption;
}

}  // namespace vorn_widgets::menus::model
