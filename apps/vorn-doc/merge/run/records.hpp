#pragma once
// The merge run: one output file per record from the merged template "merge.odt", in the background, with
// "the worker lock" held for each whole record (open, fill, save, close, copy) so other engine users run
// between records.
//
//   auto result = run_merge_records(MergeJob{names, rows, outputs, snapshot, worker, "pdf"});
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_doc::merge::run {

struct MergeJob {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> records;
    std::vector<std::filesystem::path> outputs;  // one per record, none of them existing yet
    std::filesystem::path snapshot;              // the merged template, "merge.odt"
    std::shared_ptr<vorn_lok::client::WorkerLock> worker;
    std::string format;  // "pdf" or "docx": the extension and the save format
};

struct MergeStop {
    std::size_t record = 0;  // 1-based
    vorn::Error error;
};
// The number of files written, or where the run stopped. Files written before a stop stay.
using MergeResult = std::expected<std::size_t, MergeStop>;

MergeResult run_merge_records(const MergeJob& job);

// The template tab's title without its last extension: "report.odt" gives "report"; a title without a dot,
// or whose only dot leads, stays whole.
std::string merge_name_stem(const std::string& title);

// "{stem} {n}.{extension}" in the folder for n from 1 to the count.
std::vector<std::filesystem::path> merge_output_paths(const std::filesystem::path& folder,
                                                      const std::string& stem, std::size_t count,
                                                      const std::string& extension);

// The first of the paths that exists, checked before anything is written.
std::optional<std::filesystem::path> first_existing(const std::vector<std::filesystem::path>& paths);

}  // namespace vorn_doc::merge::run
