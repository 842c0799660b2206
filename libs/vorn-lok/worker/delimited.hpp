#pragma once
// The delimited-text import with the person's settings, which the engine's own import does not take from a
// load's options: the worker reads the text itself, writes the cells as a flat spreadsheet into the
// profile's tmp folder and loads that.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

using Rows = std::vector<std::vector<std::string>>;

// Column kinds of the import request.
inline constexpr std::uint64_t kColumnStandard = 0;
inline constexpr std::uint64_t kColumnSkipped = 5;
// What a sheet of the engine holds.
inline constexpr std::size_t kSheetColumns = 1024;
inline constexpr std::size_t kSheetRows = 1048576;

// The bytes in the encoding picked by the request's index (0 to 8), as UTF-8 without a byte-order mark.
vorn::Result<std::string> decode_delimited(std::string_view bytes, std::uint64_t encoding);

// Splits UTF-8 text into rows of fields: CR, LF or CRLF end a row, the separator ends a field, and a field
// that starts with the quote (0: none) runs to the next lone quote, a doubled quote standing for one. A
// line break after the last row adds no empty row.
Rows split_delimited(std::string_view text, char32_t separator, char32_t quote);

// A decimal number as the sheet's standard format reads it without locale: sign, digits, point, exponent.
bool is_plain_number(std::string_view text);

// A flat ODF spreadsheet of one sheet holding the rows; the columns are typed by their kinds (later columns
// are standard) and skipped columns are left out.
std::string flat_sheet(const Rows& rows, std::span<const std::uint64_t> column_kinds, std::string_view name);

// The local path of a file URL; fails on anything else.
vorn::Result<std::string> path_of_file_url(std::string_view url);

// Whether the engine's own type detection sends the URL to its delimited-text import.
bool is_delimited_url(std::string_view url);

// Reads the delimited file, writes it as a flat sheet into the profile's tmp folder, loads that and
// removes it again; gives the new document's id.
vorn::Result<std::uint64_t> load_delimited_as_sheet(const ffi::Office& office, std::string_view url,
                                                    char32_t separator, char32_t quote,
                                                    std::uint64_t encoding,
                                                    std::span<const std::uint64_t> column_kinds);

}  // namespace vorn_lok::worker
