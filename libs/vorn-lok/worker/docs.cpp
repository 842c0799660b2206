/*
 * Holds the one table of open documents, built on first use, and adds loaded documents to it; the
 * count is logged outside the lock.
 */
#include "vorn-lok/worker/docs.hpp"

#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

vorn::Guarded<DocTable>& worker_docs() {
    static vorn::Guarded<DocTable> docs("the docs lock");
    return docs;
}

void add_document(std::uint64_t id, ffi::Document doc) {
    std::size_t open = worker_docs().with([&](DocTable& docs) {
        docs[id] = doc;
        return docs.size();
    });
    vorn_platform::logging::info(kTarget, "lok-worker: {} documents open", open);
}

}  // namespace vorn_lok::worker
