/*
 * Connects the document view's editing actions to keys and to handlers on a widget. Setting up the
 * keys and attaching the handlers each declare the actions first, so the two may run in either
 * order. The clipboard handlers call the view directly, while the field moves are turned back into
 * keystrokes and pushed to it as input.
 */
#include "vorn-lok/view/actions.hpp"

#include <QPointer>

#include "vorn-lok/view/formula.hpp"
#include "vorn-lok/view/keyboard.hpp"
#include "vorn-lok/view/lok_view.hpp"

namespace vorn_lok::view {

namespace actions = vorn_qt::actions;

namespace {

// The actions are registered once, whichever of the key set-up and the first view comes first.
void declare_actions() {
    for (std::string_view a :
         {kCutAction, kCopyAction, kPasteAction, kNextFieldAction, kPreviousFieldAction}) {
        if (!actions::is_declared(a)) actions::declare(a);
    }
}

}  // namespace

void bind_lok_view_keys(actions::KeyMap& keymap) {
    declare_actions();
    keymap.bind("secondary-c", kCopyAction, kKeyContext);
    keymap.bind("secondary-x", kCutAction, kKeyContext);
    keymap.bind("secondary-v", kPasteAction, kKeyContext);
    keymap.bind("tab", kNextFieldAction, kKeyContext);
    keymap.bind("shift-tab", kPreviousFieldAction, kKeyContext);
}

void on_next_field(LokView& view) {
    // A completion that was taken uses up the Tab; without this return the engine would get the
    // key as well.
    if (accept_completion(view)) return;
    view.push_input(translate_constant_keystroke("tab"));
}

void on_previous_field(LokView& view) { view.push_input(translate_constant_keystroke("shift-tab")); }

void attach_lok_view_actions(QWidget* element, LokView& view) {
    declare_actions();
    // The handlers may outlive the view, so they hold a QPointer, which becomes null when the view
    // is destroyed; they then answer false and run nothing.
    QPointer<LokView> weak(&view);
    auto handler = [weak](void (*run)(LokView&)) {
        return [weak, run] {
            if (!weak) return false;
            run(*weak);
            return true;
        };
    };
    actions::on_action(element, kCutAction, handler([](LokView& v) { v.copy(true); }));
    actions::on_action(element, kCopyAction, handler([](LokView& v) { v.copy(false); }));
    actions::on_action(element, kPasteAction, handler([](LokView& v) { v.paste(); }));
    actions::on_action(element, kNextFieldAction, handler(on_next_field));
    actions::on_action(element, kPreviousFieldAction, handler(on_previous_field));
}

}  // namespace vorn_lok::view
