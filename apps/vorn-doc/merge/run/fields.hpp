#pragma once
// Filling a document's «name» placeholders with one record. Two passes of replace-all: every placeholder
// first becomes a marker that no typed text holds, then every marker becomes its value, so a value that
// itself reads like a placeholder is never replaced again.
#include <cstdint>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_doc::merge::run {

// The caller holds "the worker lock". Values beyond the names are ignored; a name without a value becomes
// empty text. Stops at the first refused command, whose error it returns; what ran stays applied.
vorn::Status replace_merge_fields(vorn_lok::client::EngineClient& client,
                                  const vorn_lok::client::DocHandle& doc,
                                  const std::vector<std::string>& names,
                                  const std::vector<std::string>& values);

// The marker of column `index` in the call keyed `key`: private-use U+E000, the key in lower-case hex, "-",
// the index, U+E001. The closing character keeps the marker of column 1 from being the start of column 10's.
std::string merge_marker(std::uint64_t key, std::size_t index);

}  // namespace vorn_doc::merge::run
