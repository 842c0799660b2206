#pragma once
// The output dialog "doc-output" for what the slot holds: the page choice (all or a range), the two marks
// switches and the go button that prints or exports. Every edit is kept in the slot; the window's render
// calls it when the slot's dialog changed and deletes the widget it got before when the slot changes again.
#include <QWidget>

#include <cstdint>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::output {

// Null when the slot holds no output dialog. The page count bounds the two page inputs.
QWidget* render_output_dialog(docs::Docs& docs, std::uint32_t page_count, QWidget* from);

// A page input's value as a page number: rounded half away from zero, then clamped to 0..4294967295.
std::uint32_t page_number(double value);

}  // namespace vorn_doc::output
