#pragma once
// Splits delimited text (CSV and its kin) into rows of fields. One reader serves both the lenient
// spreadsheet import, which takes whatever a file holds, and the strict form of RFC 4180 that refuses
// broken quoting:
//
//   auto rows = vorn::delimited::split(text, {.separator = ",", .quote = "\"", .strict = true});
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn::delimited {

using Rows = std::vector<std::vector<std::string>>;

struct Options {
    std::string_view separator = ",";  // UTF-8, not empty
    std::string_view quote = "\"";     // UTF-8; empty: fields are never quoted
    // Refuses a quoted field that is never closed and text between a closing quote and the field's end.
    // Lenient reading runs an unclosed field to the end and keeps text after the closing quote.
    bool strict = false;
};

// CR, LF or CRLF end a row, the separator ends a field, and a field that starts with the quote runs to the
// next lone quote, a doubled quote standing for one; line breaks inside it are kept as they are. A quote
// inside an unquoted field is text. A line break after the last row adds no empty row. The separator wins
// over a quote of the same text. Strict failures are invalid data naming the line ("line 3: …").
vorn::Result<Rows> split(std::string_view text, const Options& options);

}  // namespace vorn::delimited
