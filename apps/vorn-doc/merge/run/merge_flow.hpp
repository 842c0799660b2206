#pragma once
// The window's side of mail merge: a record preview as a new tab, and the generation of one file per record
// into a chosen folder. Both first let the template's typed input apply, then take an ODF snapshot of the
// template ("merge.odt") in a fresh tab work folder; the template itself is never changed. The merge pane
// holds the data and calls these through the window.
//
//   write_merge_output(docs, template_tab, data, MergeFormat::Pdf, folder);
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::merge::run {

// What the merge pane read from its data file.
struct MergeData {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    std::string display_name;
};

enum class MergeFormat : std::uint8_t { Pdf = 0, Docx = 1 };

// Opens record `index` (from 0, below the row count) of the data as a new untitled tab titled
// "{name} record {n}". `opened` gets the preview's tab id once its open started, so the pane can keep
// previews from becoming templates.
void start_merge_preview(docs::Docs& docs, std::uint64_t template_tab, const MergeData& data,
                         std::size_t index, std::function<void(std::uint64_t)> opened);

// Writes "{stem} {n}.{pdf|docx}" for every row into the folder, or nothing when any of them exists.
void write_merge_output(docs::Docs& docs, std::uint64_t template_tab, const MergeData& data,
                        MergeFormat format, const std::filesystem::path& folder);

}  // namespace vorn_doc::merge::run
