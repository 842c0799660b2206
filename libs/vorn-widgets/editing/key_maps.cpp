/*
 * Binds the default keys of the editing actions, with one function for each kind of component.
 * Each function builds a list of rows, made of key text, action name and context, and passes it to
 * install, which declares the action names and then binds the rows in order. The functions share
 * no state of their own and may be called in any order. Nothing records an earlier call, so
 * calling one twice binds its rows twice.
 */
#include "vorn-widgets/editing/key_maps.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/editing/action_sets.hpp"

namespace vorn_widgets::editing {

namespace {

// The modifier for moving, selecting and deleting by word, kept in one place. Rows that spell out
// "ctrl-", such as "ctrl-home", do not follow a change made here.
constexpr std::string_view word_modifier = "ctrl";

// The key text is an owned string because word() returns a temporary that a view would outlive.
// Action and context can be views, since the rows in this file fill them from string literals.
struct Row {
    std::string keys;
    std::string_view action;
    std::string_view context;
};

// The modifier always comes first: "left" gives "ctrl-left", and "shift-left" gives
// "ctrl-shift-left".
std::string word(std::string_view rest) { return fmt::format("{}-{}", word_modifier, rest); }

// Hands the whole list to the key map; a text that does not parse stops the program at start.
void install(const std::vector<Row>& rows) {
    // Declaring must come before the first bind, which names these actions. Doing it here means no
    // key function depends on another having run first.
    declare_action_sets();
    for (const Row& r : rows) vorn_qt::actions::keymap().bind(r.keys, r.action, r.context);
}

}  // namespace

// Up, down and enter are bound here as well, so they reach a text input as actions. Redo has two
// keys, "secondary-shift-z" and "ctrl-y". A new row needs an action name that is also in the array
// of action_sets.cpp.
void text_input_keys() {
    constexpr std::string_view in = "VornInput";
    install({
        {"backspace", "vorn_input::Backspace", in},
        {"delete", "vorn_input::Delete", in},
        {word("backspace"), "vorn_input::DeleteWordLeft", in},
        {"left", "vorn_input::Left", in},
        {"right", "vorn_input::Right", in},
        {"up", "vorn_input::Up", in},
        {"down", "vorn_input::Down", in},
        {"shift-left", "vorn_input::SelectLeft", in},
        {"shift-right", "vorn_input::SelectRight", in},
        {"shift-up", "vorn_input::SelectUp", in},
        {"shift-down", "vorn_input::SelectDown", in},
        {word("left"), "vorn_input::WordLeft", in},
        {word("right"), "vorn_input::WordRight", in},
        {word("shift-left"), "vorn_input::SelectWordLeft", in},
        {word("shift-right"), "vorn_input::SelectWordRight", in},
        {"home", "vorn_input::Home", in},
        {"end", "vorn_input::End", in},
        {"shift-home", "vorn_input::SelectHome", in},
        {"shift-end", "vorn_input::SelectEnd", in},
        {"secondary-a", "vorn_input::SelectAll", in},
        {"secondary-c", "vorn_input::Copy", in},
        {"secondary-x", "vorn_input::Cut", in},
        {"secondary-z", "vorn_input::Undo", in},
        {"secondary-shift-z", "vorn_input::Redo", in},
        {"enter", "vorn_input::Enter", in},
        {"shift-enter", "vorn_input::Newline", in},
        {"secondary-enter", "vorn_input::Submit", in},
        {"secondary-enter", "vorn_input::Submit", "VornForm"},
        {"secondary-v", "vorn_input::Paste", in},
        {"ctrl-y", "vorn_input::Redo", in},
    });
}

// Differs from the text input list in more than its context: "home" and "end" map to line actions,
// "enter" to Newline, and "tab" to Indent. Document start and end take "ctrl-home" and "ctrl-end",
// and the same keys with shift select.
void editor_keys() {
    constexpr std::string_view ed = "VornEditor";
    install({
        {"left", "vorn_editor::Left", ed},
        {"right", "vorn_editor::Right", ed},
        {"up", "vorn_editor::Up", ed},
        {"down", "vorn_editor::Down", ed},
        {"shift-left", "vorn_editor::SelectLeft", ed},
        {"shift-right", "vorn_editor::SelectRight", ed},
        {"shift-up", "vorn_editor::SelectUp", ed},
        {"shift-down", "vorn_editor::SelectDown", ed},
        {word("left"), "vorn_editor::WordLeft", ed},
        {word("right"), "vorn_editor::WordRight", ed},
        {word("shift-left"), "vorn_editor::SelectWordLeft", ed},
        {word("shift-right"), "vorn_editor::SelectWordRight", ed},
        {"home", "vorn_editor::LineStart", ed},
        {"end", "vorn_editor::LineEnd", ed},
        {"shift-home", "vorn_editor::SelectLineStart", ed},
        {"shift-end", "vorn_editor::SelectLineEnd", ed},
        {"pageup", "vorn_editor::PageUp", ed},
        {"pagedown", "vorn_editor::PageDown", ed},
        {"backspace", "vorn_editor::Backspace", ed},
        {"shift-backspace", "vorn_editor::Backspace", ed},
        {"delete", "vorn_editor::Delete", ed},
        {word("backspace"), "vorn_editor::DeleteWordLeft", ed},
        {"enter", "vorn_editor::Newline", ed},
        {"tab", "vorn_editor::Indent", ed},
        {"shift-tab", "vorn_editor::Outdent", ed},
        {"secondary-z", "vorn_editor::Undo", ed},
        {"secondary-shift-z", "vorn_editor::Redo", ed},
        {"secondary-a", "vorn_editor::SelectAll", ed},
        {"secondary-c", "vorn_editor::Copy", ed},
        {"secondary-x", "vorn_editor::Cut", ed},
        {"secondary-d", "vorn_editor::SelectNext", ed},
        {"escape", "vorn_editor::SingleCursor", ed},
        {"secondary-/", "vorn_editor::ToggleComment", ed},
        {"secondary-alt-[", "vorn_editor::Fold", ed},
        {"secondary-alt-]", "vorn_editor::Unfold", ed},
        {"secondary-v", "vorn_editor::Paste", ed},
        {"ctrl-home", "vorn_editor::DocumentStart", ed},
        {"ctrl-end", "vorn_editor::DocumentEnd", ed},
        {"ctrl-shift-home", "vorn_editor::SelectDocumentStart", ed},
        {"ctrl-shift-end", "vorn_editor::SelectDocumentEnd", ed},
        {"ctrl-alt-up", "vorn_editor::AddCursorAbove", ed},
        {"ctrl-alt-down", "vorn_editor::AddCursorBelow", ed},
        {"ctrl-y", "vorn_editor::Redo", ed},
    });
}

// Copy and paste need ctrl and shift together, and plain "ctrl-c" and "ctrl-v" have no row, which
// leaves ctrl-c free for its usual terminal meaning, the interrupt. Paging likewise needs shift.
// Tab is bound to an action of its own that sends it.
void terminal_keys() {
    constexpr std::string_view t = "VornTerminal";
    install({
        {"tab", "vorn_terminal::SendTab", t},
        {"shift-tab", "vorn_terminal::SendBackTab", t},
        {"ctrl-shift-c", "vorn_terminal::Copy", t},
        {"ctrl-shift-v", "vorn_terminal::Paste", t},
        {"ctrl-shift-k", "vorn_terminal::Clear", t},
        {"shift-pageup", "vorn_terminal::PageUp", t},
        {"shift-pagedown", "vorn_terminal::PageDown", t},
        {"ctrl-shift-f", "vorn_terminal::Find", t},
    });
}

// Only the formatting commands are bound here. Movement, deletion and clipboard keys have no rows
// for this context.
void rich_text_keys() {
    constexpr std::string_view r = "VornRichText";
    install({
        {"secondary-b", "vorn_rich_text::ToggleBold", r},
        {"secondary-i", "vorn_rich_text::ToggleItalic", r},
        {"secondary-k", "vorn_rich_text::EditLink", r},
    });
}

void markdown_document_keys() {
    constexpr std::string_view doc = "MarkdownDocument";
    // Names an input together with the document around it. Indent and Outdent use this narrower
    // context, while undo, redo and paste use the document alone.
    constexpr std::string_view doc_input = "MarkdownDocument > VornInput";
    install({
        {"secondary-z", "markdown_document::Undo", doc},
        {"secondary-shift-z", "markdown_document::Redo", doc},
        {"secondary-v", "markdown_document::Paste", doc},
        {"tab", "markdown_document::Indent", doc_input},
        {"shift-tab", "markdown_document::Outdent", doc_input},
        {"ctrl-y", "markdown_document::Redo", doc},
    });
}

}  // namespace vorn_widgets::editing
