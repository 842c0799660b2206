#pragma once
// The mail merge's data: a CSV file read into its field names and records, and the record numbers the
// panel shows, kept inside the records before they index anything.
//
//   auto source = merge_csv_source(path);  // names {"Name", "City"}, records, display name "people.csv"
//   const auto& row = source->records[record_index(*source, panel_record_number)];
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_doc::merge {

struct MergeSource {
    std::vector<std::string> names;                 // the header, trimmed, unique, never empty
    std::vector<std::vector<std::string>> records;  // as the file stores them, one field per name
    std::string display_name;                       // the file's name
    bool operator==(const MergeSource&) const = default;
};

// Reads the whole file as RFC 4180 text: comma separated, double-quoted fields that may hold commas,
// quotes and line breaks, CRLF or LF rows, an optional UTF-8 byte-order mark, a header row, then records
// with as many fields as the header. Blank lines are skipped. Every failure is invalid data (or the
// file system's error) with a sentence for the user.
vorn::Result<MergeSource> merge_csv_source(const std::filesystem::path& path);

// The record number the record input holds for a typed value: rounded half away from zero, kept in
// 1..records. A source always has records.
std::uint64_t record_number(const MergeSource& source, double value);

// The index (from 0) of a record number, the number first kept in 1..records, so a number the panel
// kept from an earlier, longer file still names a record.
std::size_t record_index(const MergeSource& source, std::uint64_t number);

}  // namespace vorn_doc::merge
