/*
 * Reads a document's outline and then its bookmarks from the engine, parsing each answer before
 * going on.
 */
#include "vorn-doc/navigate/lists_job.hpp"

namespace vorn_doc::navigate {

vorn::Result<NavigatorLists> navigator_lists_job(vorn_lok::client::EngineClient& client,
                                                 const vorn_lok::client::DocHandle& doc) {
    auto outline_json = doc.command_values(client, ".uno:Outline");
    if (!outline_json) return vorn::fail(outline_json.error());
    auto outline = vorn_lok::review::read_outline(*outline_json);
    if (!outline) return vorn::fail(outline.error());
    auto bookmarks_json = doc.command_values(client, ".uno:Bookmarks");
    if (!bookmarks_json) return vorn::fail(bookmarks_json.error());
    auto bookmarks = vorn_lok::review::read_bookmarks(*bookmarks_json);
    if (!bookmarks) return vorn::fail(bookmarks.error());
    // Reached only when both requests and both parses succeeded, so a caller gets the two lists
    // together or an error, never one list alone.
    return NavigatorLists{std::move(*outline), std::move(*bookmarks)};
}

}  // namespace vorn_doc::navigate
