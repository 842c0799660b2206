#pragma once
// The document view's own actions: cut, copy, paste and the two field moves on Tab and Shift+Tab, bound in
// the key context "LokView" so that they act only while the view has keyboard focus.
#include <QWidget>

#include "vorn-qt/actions.hpp"

namespace vorn_lok::view {

class LokView;

inline constexpr std::string_view kCutAction = "lok_view::Cut";
inline constexpr std::string_view kCopyAction = "lok_view::Copy";
inline constexpr std::string_view kPasteAction = "lok_view::Paste";
inline constexpr std::string_view kNextFieldAction = "lok_view::NextField";
inline constexpr std::string_view kPreviousFieldAction = "lok_view::PreviousField";
inline constexpr std::string_view kKeyContext = "LokView";

// Declares the five actions (at most once) and adds their bindings to the key map: Copy, Cut, Paste,
// NextField, PreviousField.
void bind_lok_view_keys(vorn_qt::actions::KeyMap& keymap);

// Tab: a pending formula completion takes it, else the engine gets the Tab key.
void on_next_field(LokView& view);
void on_previous_field(LokView& view);

// The five handlers on the view's element.
void attach_lok_view_actions(QWidget* element, LokView& view);

}  // namespace vorn_lok::view
