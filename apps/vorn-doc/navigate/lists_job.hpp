#pragma once
// The engine read behind the navigator: the headings, then the bookmarks, of one document, with "the worker
// lock" held across both requests.
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/review.hpp"

namespace vorn_doc::navigate {

struct NavigatorLists {
    std::vector<vorn_lok::review::OutlineEntry> outline;
    std::vector<vorn_lok::review::BookmarkEntry> bookmarks;
};

// The caller holds the worker lock. The first failure of the two requests or their parsing.
vorn::Result<NavigatorLists> navigator_lists_job(vorn_lok::client::EngineClient& client,
                                                 const vorn_lok::client::DocHandle& doc);

}  // namespace vorn_doc::navigate
