#pragma once
// The URL a document load is filed under inside the engine. LibreOfficeKit keys a load's password
// question by the load's URL made absolute against the process's working folder, with its dot segments
// removed; an answer for any other text is an answer for a load it does not hold, which ends the process.
// The worker therefore loads and answers with that one form.
#include <string>
#include <string_view>

namespace vorn_lok::worker {

// Resolves `url` against `base` (an absolute URL whose path ends in a slash) the way a URI reference is
// resolved: an absolute URL keeps its scheme, authority, query and fragment and loses its dot segments; a
// relative one is merged with the base first. No percent-decoding or case change.
std::string resolve_url(std::string_view base, std::string_view url);

// `resolve_url` against the process's working folder.
std::string engine_load_url(std::string_view url);

}  // namespace vorn_lok::worker
