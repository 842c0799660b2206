/*
 * Asks the engine for a document's comments and then its tracked changes, parsing each answer
 * before going on, so unreadable comments end the job before the second request and a caller gets
 * both lists or an error.
 */
#include "vorn-doc/review/lists_job.hpp"

namespace vorn_doc::review {

vorn::Result<ReviewLists> review_lists_job(vorn_lok::client::EngineClient& client,
                                           const vorn_lok::client::DocHandle& doc) {
    auto annotations = doc.command_values(client, ".uno:ViewAnnotations");
    if (!annotations) return vorn::fail(annotations.error());
    auto comments = vorn_lok::review::read_comments(*annotations);
    if (!comments) return vorn::fail(comments.error());
    auto tracked = doc.command_values(client, ".uno:AcceptTrackedChanges");
    if (!tracked) return vorn::fail(tracked.error());
    auto changes = vorn_lok::review::read_redlines(*tracked);
    if (!changes) return vorn::fail(changes.error());
    // Both results have been checked by now, so their lists can be moved out.
    return ReviewLists{std::move(*comments), std::move(*changes)};
}

}  // namespace vorn_doc::review
