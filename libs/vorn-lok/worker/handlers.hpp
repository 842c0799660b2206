#pragma once
// The small request kinds: document size, close, page rectangles, parts, set part, view area, selection
// text, author, function completion and the refused macro probe.
#include <nlohmann/json.hpp>

#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/load.hpp"

namespace vorn_lok::worker {

// Sets up a newly loaded document's view in one call: the author that kind 27 set, if any (the engine
// keeps the redline author per view and ignores the office option), and the other `settings`, arguments of
// initializeForRendering as a JSON object. Nothing is called when there is nothing to set.
vorn::Status set_up_view(const ffi::Document& doc, nlohmann::json settings);

Reply serve_document_size(const ffi::Office& office, Payload payload);      // 3
Reply serve_close(const ffi::Office& office, Payload payload);              // 5
Reply refuse_run_macro(const ffi::Office& office, Payload payload);         // 10
Reply serve_page_rects(const ffi::Office& office, Payload payload);         // 20
Reply serve_parts(const ffi::Office& office, Payload payload);              // 23
Reply serve_set_part(const ffi::Office& office, Payload payload);           // 24
Reply serve_view_area(const ffi::Office& office, Payload payload);          // 25
Reply serve_selection_text(const ffi::Office& office, Payload payload);     // 26
Reply serve_author(const ffi::Office& office, Payload payload);             // 27
Reply serve_complete_function(const ffi::Office& office, Payload payload);  // 28

}  // namespace vorn_lok::worker
