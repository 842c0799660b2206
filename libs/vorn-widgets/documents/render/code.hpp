#pragma once
// Code blocks of rendered markdown: a "mermaid" fence becomes a diagram, the renderer's code callback draws
// any other when it is set, and otherwise the code is shown in a rounded monospace box with its fence's
// language as a label, coloured by the kit's highlighter with the language's record.
#include <QWidget>

#include <string_view>

#include "vorn-widgets/documents/render/context.hpp"
#include "vorn-widgets/forms/code.hpp"

namespace vorn_widgets::documents::render {

using forms::code::CodeLanguage;

// The record for a fence's language name (aliases first, then as an extension of the table); none for a
// prose format (the code is not highlighted); the generic language for a name the table does not know.
const CodeLanguage* fence_language(std::string_view name);
// The record for a file name or path by its extension; none for prose formats and names without a ".".
const CodeLanguage* language_for_path(std::string_view path);

QWidget* render_code_block(RenderContext& context, const tree::Code& code);

}  // namespace vorn_widgets::documents::render
