#pragma once
// The command-values reads that LibreOffice 25.2 answers with nothing (".uno:WordCount", ".uno:Outline",
// ".uno:Formula"): the worker reads them itself, in the shape the window side's readers take. Each query is
// probed once per worker, that is once per engine build; an engine that answers keeps serving it.
// ".uno:Bookmarks" is the engine's list, which names each bookmark; the worker adds where each one lies.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

// Whether the worker has its own read of the query (bookmarks are the engine's, placed by the worker).
bool has_own_read(std::string_view query);

// Lays out the input posted before the read. A read runs it before it copies the document, places
// anything or asks the engine for more than its bookmark names, and skips it when its answer needs none of
// that: the repaint of the whole view it brings would follow every pause in typing.
using Settle = std::function<vorn::Status()>;

// The values of the query: the engine's answer, or the worker's own read where the engine answers none.
// Main thread, with the document's view selected.
vorn::Result<std::string> read_values(std::uint64_t id, const ffi::Document& doc, std::string_view query,
                                      const Settle& settle);

// Drops what the reads kept of a document that closes.
void forget_reads(std::uint64_t id);

}  // namespace vorn_lok::worker
