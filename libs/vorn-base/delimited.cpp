/*
 * Scans the text once from left to right, collecting a field, its row and the finished rows. At
 * each position the separator is tried first, then an opening quote, then a line break; what is
 * left is plain text. An opening quote hands over to an inner loop that runs to the closing quote.
 * Whether a field has begun is tracked apart from its text, since an empty quoted field has no
 * text and still counts.
 */
#include "vorn-base/delimited.hpp"

#include <utility>

namespace vorn::delimited {
namespace {

// The empty check keeps an empty quote from matching at every position, which is how quoting is
// turned off.
bool starts_at(std::string_view text, std::size_t i, std::string_view what) {
    return !what.empty() && text.substr(i, what.size()) == what;
}

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

vorn::Error broken(std::size_t line, std::string_view what) {
    return vorn::Error{vorn::ErrorKind::InvalidData,
                       "line " + std::to_string(line) + ": " + std::string(what)};
}

}  // namespace

vorn::Result<Rows> split(std::string_view text, const Options& options) {
    const std::string_view sep = options.separator;
    const std::string_view q = options.quote;
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    bool at_field_start = true;
    // Counted as an editor counts them, so an error points at the place a user sees.
    std::size_t line = 1;
    // The length of the line break at i, 0 for none; CRLF gives 2, so it counts as one line.
    auto line_break_at = [&](std::size_t i) -> std::size_t {
        if (!is_line_break(text[i])) return 0;
        return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (starts_at(text, i, sep)) {
            row.push_back(std::exchange(field, {}));
            i += sep.size();
            at_field_start = true;
            continue;
        }
        if (at_field_start && starts_at(text, i, q)) {
            // Kept because line moves on with breaks inside the quotes.
            const std::size_t opened_on = line;
            i += q.size();
            bool closed = false;
            while (i < text.size()) {
                if (starts_at(text, i, q)) {
                    i += q.size();
                    // Two quotes in a row are one literal quote: "a""b" gives a"b.
                    if (!starts_at(text, i, q)) {
                        closed = true;
                        break;
                    }
                    i += q.size();
                    field += q;
                    continue;
                }
                if (std::size_t n = line_break_at(i)) {
                    field.append(text.substr(i, n));
                    i += n;
                    ++line;
                    continue;
                }
                field += text[i++];
            }
            if (options.strict) {
                if (!closed) return vorn::fail(broken(opened_on, "a quoted field is never closed"));
                if (i < text.size() && !starts_at(text, i, sep) && !is_line_break(text[i]))
                    return vorn::fail(broken(line, "text follows a closing quote"));
            }
            at_field_start = false;
            continue;
        }
        if (std::size_t n = line_break_at(i)) {
            i += n;
            ++line;
            row.push_back(std::exchange(field, {}));
            rows.push_back(std::exchange(row, {}));
            at_field_start = true;
            continue;
        }
        field += text[i++];
        at_field_start = false;
    }
    // Ends a last row that has no line break: after "a," the row holds "a" and the empty second
    // field is added here.
    if (!at_field_start || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vorn::delimited
