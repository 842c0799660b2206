#pragma once
// The default key bindings of the five editing action sets, each map installed into the application's key
// map in one call by the kit's start. Word-wise keys are formatted from the word modifier ("ctrl").
namespace vorn_widgets::editing {

// "VornInput" (and the one "VornForm" binding of secondary-enter): 30 bindings.
void text_input_keys();
// "VornEditor": 43 bindings.
void editor_keys();
// "VornTerminal": 8 bindings.
void terminal_keys();
// "VornRichText": 3 bindings.
void rich_text_keys();
// "MarkdownDocument" and "MarkdownDocument > VornInput": 6 bindings.
void markdown_document_keys();

}  // namespace vorn_widgets::editing
