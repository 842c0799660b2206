#pragma once
// `Merge`: what the user chose in the mail merge pane: the template tab, the data read from a CSV file, the
// record the preview shows and the output format. The window's flows read it and hand it new data; the
// pane draws it.
//
//   take_source(merge, *source, active_tab_id);   // new data, its template fixed, record 1
//   merge.pdf = format_is_pdf("pdf");
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-doc/merge/run/merge_flow.hpp"
#include "vorn-doc/merge/source.hpp"

namespace vorn_doc::merge {

struct Merge {
    std::optional<std::uint64_t> template_tab;
    std::optional<MergeSource> source;
    std::uint64_t record = 1;  // from 1
    bool pdf = false;          // false: DOCX files
    // Tabs opened as record previews: a preview is never made a template.
    std::vector<std::uint64_t> previews;
    // Moves on with every new data source, so the pane knows when its rows are stale.
    std::uint64_t data_generation = 0;
};

// The data flow's hand-over: the new data, the tab active when the flow started as its template, record 1.
// The output format stays.
void take_source(Merge& merge, MergeSource source, std::optional<std::uint64_t> template_tab);

bool format_is_pdf(std::string_view value);

// The data as the run and the preview take it.
run::MergeData merge_data(const MergeSource& source);

}  // namespace vorn_doc::merge
