#pragma once
// The output dialog's PDF options as log lines show them and as the engine's PDF request carries them.
#include <optional>
#include <string>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_doc::jobs {

// "Pdf { pages: Some((2, 3)), comments: false, changes: true, handouts: false }".
std::string debug_text(const docs::Pdf& pdf);

// The range as the request carries it. A page 0 on the wire means every page, so a range the user gave is
// sent from page 1 at least: it never turns into the whole document.
std::optional<vorn_lok::client::PageRange> wire_pages(const docs::Pdf& pdf);

}  // namespace vorn_doc::jobs
