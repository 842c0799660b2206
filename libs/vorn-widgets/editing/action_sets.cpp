/*
 * Holds the editing action names in one constant array and hands them out in two ways: as a
 * read-only span, or by declaring each with vorn_qt::actions. Declaring has to come before a key
 * map refers to the names, and install in key_maps.cpp does so ahead of its own bindings.
 */
#include "vorn-widgets/editing/action_sets.hpp"

#include <array>

#include "vorn-qt/actions.hpp"

namespace vorn_widgets::editing {

namespace {

// The size is written out, so it must change with the list. One name too many does not compile,
// but one too few does, and leaves an empty name at the end that would be declared like the rest.
// Names are plain strings here and in the key maps, so the compiler does not notice when the two
// spellings differ. A name needs no default key: vorn_editor::DeleteLineLeft is listed here but
// has no row in the key maps.
constexpr std::array<std::string_view, 87> names = {
    // vorn_input:: movement, selection, deletion, clipboard and history, lines and submitting, platform
    "vorn_input::Up", "vorn_input::Down", "vorn_input::Left", "vorn_input::Right", "vorn_input::Home",
    "vorn_input::End", "vorn_input::WordLeft", "vorn_input::WordRight", "vorn_input::SelectUp",
    "vorn_input::SelectDown", "vorn_input::SelectLeft", "vorn_input::SelectRight", "vorn_input::SelectHome",
    "vorn_input::SelectEnd", "vorn_input::SelectWordLeft", "vorn_input::SelectWordRight",
    "vorn_input::SelectAll", "vorn_input::Backspace", "vorn_input::Delete", "vorn_input::DeleteWordLeft",
    "vorn_input::Cut", "vorn_input::Copy", "vorn_input::Paste", "vorn_input::Undo", "vorn_input::Redo",
    "vorn_input::Enter", "vorn_input::Newline", "vorn_input::Submit", "vorn_input::ShowCharacterPalette",
    // vorn_editor:: movement, selection, cursors, editing, folding, clipboard and history
    "vorn_editor::Up", "vorn_editor::Down", "vorn_editor::Left", "vorn_editor::Right",
    "vorn_editor::WordLeft", "vorn_editor::WordRight", "vorn_editor::LineStart", "vorn_editor::LineEnd",
    "vorn_editor::PageUp", "vorn_editor::PageDown", "vorn_editor::DocumentStart", "vorn_editor::DocumentEnd",
    "vorn_editor::SelectUp", "vorn_editor::SelectDown", "vorn_editor::SelectLeft", "vorn_editor::SelectRight",
    "vorn_editor::SelectWordLeft", "vorn_editor::SelectWordRight", "vorn_editor::SelectLineStart",
    "vorn_editor::SelectLineEnd", "vorn_editor::SelectDocumentStart", "vorn_editor::SelectDocumentEnd",
    "vorn_editor::SelectAll", "vorn_editor::SelectNext", "vorn_editor::SingleCursor",
    "vorn_editor::AddCursorAbove", "vorn_editor::AddCursorBelow", "vorn_editor::Backspace",
    "vorn_editor::Delete", "vorn_editor::DeleteWordLeft", "vorn_editor::DeleteLineLeft",
    "vorn_editor::Newline", "vorn_editor::Indent", "vorn_editor::Outdent", "vorn_editor::ToggleComment",
    "vorn_editor::Fold", "vorn_editor::Unfold", "vorn_editor::Cut", "vorn_editor::Copy", "vorn_editor::Paste",
    "vorn_editor::Undo", "vorn_editor::Redo",
    // vorn_terminal::
    "vorn_terminal::SendTab", "vorn_terminal::SendBackTab", "vorn_terminal::Copy", "vorn_terminal::Paste",
    "vorn_terminal::Clear", "vorn_terminal::PageUp", "vorn_terminal::PageDown", "vorn_terminal::Find",
    // vorn_rich_text::
    "vorn_rich_text::ToggleBold", "vorn_rich_text::ToggleItalic", "vorn_rich_text::EditLink",
    // markdown_document::
    "markdown_document::Undo", "markdown_document::Redo", "markdown_document::Paste",
    "markdown_document::Indent", "markdown_document::Outdent"};

}  // namespace

// The span views the constant array, so it stays valid for the whole run of the program and the
// caller owns nothing.
std::span<const std::string_view> action_names() { return names; }

// Runs again for each key list that is installed, so it relies on declare accepting a name it
// already has.
void declare_action_sets() {
    for (std::string_view name : names) vorn_qt::actions::declare(name);
}

}  // namespace vorn_widgets::editing
