#pragma once
// The worker's table of open documents. Every engine call on a document runs under "the docs lock" with
// the document's one view selected.
#include <cstdint>
#include <type_traits>
#include <unordered_map>

#include "vorn-base/error.hpp"
#include "vorn-base/named_mutex.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

inline constexpr std::string_view kTarget = "vorn_lok::worker";
inline constexpr std::string_view kTargetInput = "vorn_lok::worker::input";

using DocTable = std::unordered_map<std::uint64_t, ffi::Document>;

// The table behind "the docs lock"; entries own their documents.
vorn::Guarded<DocTable>& worker_docs();

// Inserts a loaded document ("lok-worker: {} documents open").
void add_document(std::uint64_t id, ffi::Document doc);

// Runs `op` with the document under "the docs lock" after selecting its view; NotFound "no such document"
// for an id that is not open. `op` returns a Result.
template <class Op>
auto with_document(std::uint64_t id, Op&& op) -> std::invoke_result_t<Op, const ffi::Document&> {
    return worker_docs().with([&](DocTable& docs) -> std::invoke_result_t<Op, const ffi::Document&> {
        auto it = docs.find(id);
        if (it == docs.end()) return vorn::fail(vorn::ErrorKind::NotFound, "no such document");
        ffi::set_view(it->second);
        return op(it->second);
    });
}

}  // namespace vorn_lok::worker
