/*
 * Replaces the model's data in one step, so that no record number chosen for the old data is
 * carried over, and converts data for the run.
 */
#include "vorn-doc/merge/merge.hpp"

#include <utility>

namespace vorn_doc::merge {

void take_source(Merge& merge, MergeSource source, std::optional<std::uint64_t> template_tab) {
    merge.source = std::move(source);
    merge.template_tab = template_tab;
    merge.record = 1;
    ++merge.data_generation;
}

bool format_is_pdf(std::string_view value) { return value == "pdf"; }

run::MergeData merge_data(const MergeSource& source) {
    return {source.names, source.records, source.display_name};
}

}  // namespace vorn_doc::merge
