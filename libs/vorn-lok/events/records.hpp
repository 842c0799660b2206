#pragma once
// The records that LibreOfficeKit's callback payloads are read into, and what every payload reading shares:
// the whole-text JSON reader, the field readers, the rectangle text, the element readers with the
// all-or-nothing list rule, and the text scan of the ruler's tab stops. Every reader is a pure function; a
// refusal is a value.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/feed.hpp"

namespace vorn_lok::events {

using client::CalcFunction;
using client::ReferenceMark;
using client::TableAxis;
using client::TableEntry;
using client::TableSelection;
using client::TwipRect;
using Json = nlohmann::json;

// A payload that could not be read; the callback turns it into a notice.
struct Unreadable {
    bool operator==(const Unreadable&) const = default;
};
template <class T>
using Read = std::expected<T, Unreadable>;

// ---- notices ----
// The bytes of a payload that a notice quotes. A longer payload is cut at the start of a character there
// and its whole length named, so that an unreadable payload never pushes a state record over the frame cap.
inline constexpr std::size_t kNoticeQuote = 1024;
// The notices a document keeps for its next record; later ones are dropped until the record is taken.
inline constexpr std::size_t kNoticeLimit = 256;
// The sentence with the (capped) payload in the place of "{}".
std::string make_notice(std::string_view sentence, std::string_view payload);
void add_notice(std::vector<std::string>& notices, std::string text);

struct CommandResult {
    std::string command;
    bool success = false;
    bool operator==(const CommandResult&) const = default;
};

struct WindowNotice {
    enum class Kind { Opened, TitleChanged };
    Kind kind = Kind::Opened;
    std::uint32_t id = 0;
    std::optional<std::string> title;
    bool operator==(const WindowNotice&) const = default;
};

struct UndoAction {
    std::string comment;
    std::string date_time;
    bool operator==(const UndoAction&) const = default;
};

// ---- JSON payloads ----

// The whole text as one JSON value; blanks may follow it. Refuses other trailing text, invalid JSON and
// arrays or objects nested 128 levels or more, with the reader's message.
vorn::Result<Json> read_json(std::string_view text);
// The member of an object; null when it is missing or `value` is no object.
const Json& member(const Json& value, std::string_view name);

// ---- field readers ----
std::optional<std::string> read_text(const Json& value);
// A signed 32-bit JSON integer, or a string of an optional sign and ASCII digits in that range.
std::optional<std::int32_t> int_field(const Json& value);
// A JSON integer or decimal string, 0 or more, within the signed 64-bit range.
std::optional<std::uint64_t> read_count(const Json& value);
// A string of hexadecimal digits (optional "+") that fits 32 bits.
std::optional<std::uint32_t> read_hex_colour(const Json& value);
// A string of ASCII digits (optional "+") that fits 64 bits.
std::optional<std::uint64_t> read_decimal_text(const Json& value);
std::optional<bool> read_bool(const Json& value);

// Four comma-separated signed 32-bit decimals (x, y, width, height), blanks allowed around each; pieces
// after the fourth are ignored. An empty text or one beginning "EMPTY" is no rectangle.
Read<std::optional<TwipRect>> read_rect_text(std::string_view text);

// ---- element readers: one array element, or a refusal ----
std::optional<ReferenceMark> read_reference_mark(const Json& element);
std::optional<TableEntry> read_table_entry(const Json& element);
// The first rectangle of the element's "rectangles"; no rectangle refuses.
std::optional<TwipRect> read_search_hit(const Json& element);
std::optional<CalcFunction> read_calc_function(const Json& element);
std::optional<std::string> read_missing_font(const Json& element);
UndoAction read_undo_action(const Json& element);

// The elements of a JSON array in order; the first refusal refuses the whole list. No array refuses too.
template <class T, class Element>
std::optional<std::vector<T>> read_list(const Json& array, Element&& element) {
    if (!array.is_array()) return std::nullopt;
    std::vector<T> list;
    list.reserve(array.size());
    for (const Json& item : array) {
        auto read = element(item);
        if (!read) return std::nullopt;
        list.push_back(std::move(*read));
    }
    return list;
}

// The rectangles of a ";"-separated selection in payload order, and the pieces that could not be read.
struct TextSelection {
    std::vector<TwipRect> rects;
    std::vector<std::string> unreadable;
};
TextSelection read_text_selection(std::string_view payload);

// The tab stop positions in the text that follows the quoted member name "tabs"; never refuses.
std::vector<std::int32_t> scan_tab_stops(std::string_view text);
// The signed 32-bit number after the first `key` in `piece`, skipping spaces, quotes and colons.
std::optional<std::int32_t> scan_int_after(std::string_view piece, std::string_view key);
// The signature up to its first "(", without the white space around it: "SUM(Number 1)" gives "SUM".
std::string function_name(std::string_view signature);

}  // namespace vorn_lok::events
