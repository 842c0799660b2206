#pragma once
// The engine read behind the review pane: the comments, then the tracked changes, of one document, run
// with "the worker lock" held across both requests so nothing else reaches the engine between them.
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/review.hpp"

namespace vorn_doc::review {

struct ReviewLists {
    std::vector<vorn_lok::review::CommentEntry> comments;
    std::vector<vorn_lok::review::RedlineEntry> changes;
};

// The caller holds the worker lock. The first failure of the two requests or their parsing.
vorn::Result<ReviewLists> review_lists_job(vorn_lok::client::EngineClient& client,
                                           const vorn_lok::client::DocHandle& doc);

}  // namespace vorn_doc::review
