/*
 * Reads JSON values and loose texts into the event records, refusing what does not fit instead of
 * guessing. The record readers fetch fields through member, which yields null for anything absent,
 * and pass them to small scalar readers that return nothing for a wrong kind or range; one failed
 * required field then drops the record. Rectangle texts have a third outcome, a valid "no
 * rectangle", which the callers treat differently. Tab stops are scanned from raw text without a
 * JSON tree. The notice helpers at the end bound both the length of a quoted payload and the
 * number of notices.
 */
#include "vorn-lok/events/records.hpp"

#include <fmt/format.h>

#include <limits>

#include "vorn-lok/white_space.hpp"

namespace vorn_lok::events {

namespace {

// The first depth that is refused, so 127 nested containers is the deepest accepted.
constexpr int kMaxDepth = 128;

// A first pass over the text that refuses deep nesting before any tree is built, and keeps the parser's
// message for a refusal.
class Check final : public nlohmann::json_sax<Json> {
  public:
    std::string message;

    // Scalars and keys cannot deepen the nesting, so their handlers just let the parse go on.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Returning false stops the parse and makes sax_parse return false, with the message already
    // stored for read_json.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        message = e.what();
        return false;
    }

  private:
    bool enter() {
        // Objects and arrays share the counter, and it rises before the test: the 127th open
        // container passes and the 128th ends the parse.
        if (++depth_ >= kMaxDepth) {
            message = "JSON nested 128 levels or more";
            return false;
        }
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

// A decimal text: an optional sign ("-" only when allowed), then ASCII digits only, at most 2^64 - 1 in
// magnitude.
struct Decimal {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// A sign without digits is refused like an empty text. "-0" comes back as negative with magnitude
// 0, so callers that refuse negatives must look at the magnitude too.
std::optional<Decimal> read_decimal(std::string_view text, bool minus_allowed) {
    Decimal d;
    if (!text.empty() && (text[0] == '+' || (minus_allowed && text[0] == '-'))) {
        d.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently.
        // With 1844674407370955161 read so far, a next digit of 5 still fits and gives the 64-bit
        // maximum, while 6 is refused.
        if (d.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        d.magnitude = d.magnitude * 10 + digit;
    }
    return d;
}

std::optional<std::int32_t> signed_32(const Decimal& d) {
    if (d.negative) {
        // The negative side reaches one further than the positive side, so 2147483648 is accepted
        // here and refused below.
        if (d.magnitude > 2'147'483'648u) return std::nullopt;
        // Negates in 64 bits because a magnitude of 2147483648 has no positive 32-bit form.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(d.magnitude));
    }
    if (d.magnitude > 2'147'483'647u) return std::nullopt;
    return static_cast<std::int32_t>(d.magnitude);
}

std::optional<std::int32_t> signed_32_text(std::string_view text) {
    auto d = read_decimal(text, true);
    if (!d) return std::nullopt;
    return signed_32(*d);
}

// Gives at least one piece and keeps empty ones: "" is one empty piece and "a,,b" is three. The
// pieces are views, so the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> pieces;
    while (true) {
        auto at = text.find(sep);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

// Runs the parser twice: Check first bounds the depth without building anything, and the tree is
// built only from text that passed.
vorn::Result<Json> read_json(std::string_view text) {
    Check check;
    if (!Json::sax_parse(text.begin(), text.end(), &check))
        return vorn::fail(vorn::ErrorKind::InvalidData, check.message);
    // The last argument turns exceptions off, so errors travel through the result and not by
    // throwing.
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// Returns a reference into the given value, which must stay alive while it is used. Null also
// stands for a missing name and for a value that is no object, so lookups can be chained
// unchecked, but an explicit null looks the same as an absent member.
const Json& member(const Json& value, std::string_view name) {
    static const Json null;
    if (!value.is_object()) return null;
    auto it = value.find(name);
    return it == value.end() ? null : *it;
}

std::optional<std::string> read_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<std::int32_t> int_field(const Json& value) {
    // Unsigned has to be tested first: the library also calls unsigned numbers integers, and a
    // huge one read as signed would turn negative and could slip into range.
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > 2'147'483'647u) return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    if (value.is_string()) return signed_32_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

// Accepts 0 up to the largest signed 64-bit value, as a number or as decimal text; fractions give
// nothing.
std::optional<std::uint64_t> read_count(const Json& value) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > kMax) return std::nullopt;
        return n;
    }
    if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n < 0) return std::nullopt;
        return static_cast<std::uint64_t>(n);
    }
    if (value.is_string()) {
        auto d = read_decimal(value.get_ref<const std::string&>(), true);
        // "-0" passes as zero and "-1" does not.
        if (!d || d->magnitude > kMax || (d->negative && d->magnitude != 0)) return std::nullopt;
        return d->magnitude;
    }
    return std::nullopt;
}

// Takes hexadecimal text without a prefix character other than "+": "00ff00" gives 65280.
std::optional<std::uint32_t> read_hex_colour(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return std::nullopt;
        n = n * 16 + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps n within 32 bits, so the next multiplication by 16
        // cannot overflow the 64-bit value.
        if (n > 0xffff'ffffu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

// Takes text alone: "2" gives 2, while the JSON number 2 and the text "-1" give nothing.
std::optional<std::uint64_t> read_decimal_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    auto d = read_decimal(value.get_ref<const std::string&>(), false);
    if (!d) return std::nullopt;
    return d->magnitude;
}

std::optional<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

// Success with a rectangle, success without one for blank or "EMPTY" text, or Unreadable. Callers
// must test both layers before using the rectangle.
Read<std::optional<TwipRect>> read_rect_text(std::string_view text) {
    text = white_space::trim(text);
    if (text.empty() || (text.size() >= 5 && text.starts_with("EMPTY"))) return std::optional<TwipRect>();
    auto pieces = split(text, ',');
    // Fewer than four pieces fail, but further ones are ignored: "1,2,3,4,5" reads as its first
    // four numbers.
    if (pieces.size() < 4) return std::unexpected(Unreadable{});
    std::int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        auto n = signed_32_text(white_space::trim(pieces[static_cast<std::size_t>(i)]));
        if (!n) return std::unexpected(Unreadable{});
        v[i] = *n;
    }
    return std::optional<TwipRect>(TwipRect{v[0], v[1], v[2], v[3]});
}

std::optional<ReferenceMark> read_reference_mark(const Json& element) {
    auto rect_text = read_text(member(element, "rectangle"));
    if (!rect_text) return std::nullopt;
    auto rect = read_rect_text(*rect_text);
    // An empty rectangle is valid text, but a mark has to lie somewhere, so it is refused too.
    if (!rect || !*rect) return std::nullopt;
    auto color = read_hex_colour(member(element, "color"));
    auto part = read_decimal_text(member(element, "part"));
    if (!color || !part) return std::nullopt;
    return ReferenceMark{**rect, *color, *part};
}

namespace {

// An entry's bound: the engine writes "no bound" as the largest 64-bit integer (a table's rows), which
// stands for the 32-bit range's end rather than making the whole table unreadable.
std::optional<std::int32_t> bound_field(const Json& value) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax))
        return kMax;
    // Unsigned numbers are excluded because the library counts them as integers as well. Here
    // -3000000000 becomes -2147483648.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto n = value.get<std::int64_t>();
        if (n < kMin) return kMin;
        if (n > kMax) return kMax;
    }
    return int_field(value);
}

}  // namespace

std::optional<TableEntry> read_table_entry(const Json& element) {
    auto position = int_field(member(element, "position"));
    auto min = bound_field(member(element, "min"));
    auto max = bound_field(member(element, "max"));
    const Json& hidden_value = member(element, "hidden");
    std::optional<bool> hidden = read_bool(hidden_value);
    // Besides a boolean, the exact lower-case words are accepted; other text leaves the flag unset
    // and the entry is refused below.
    if (!hidden && hidden_value.is_string()) {
        const auto& text = hidden_value.get_ref<const std::string&>();
        if (text == "true") hidden = true;
        if (text == "false") hidden = false;
    }
    if (!position || !min || !max || !hidden) return std::nullopt;
    return TableEntry{*position, *min, *max, *hidden};
}

std::optional<TwipRect> read_search_hit(const Json& element) {
    auto rects = read_text(member(element, "rectangles"));
    if (!rects) return std::nullopt;
    std::string_view first = *rects;
    // Without a semicolon, find gives npos and the whole text is kept. The view points into rects,
    // which has to live until the rectangle is read.
    first = first.substr(0, first.find(';'));
    auto rect = read_rect_text(first);
    if (!rect || !*rect) return std::nullopt;
    return **rect;
}

std::optional<CalcFunction> read_calc_function(const Json& element) {
    auto signature = read_text(member(element, "signature"));
    auto description = read_text(member(element, "description"));
    if (!signature || !description) return std::nullopt;
    // Braced initialisers are evaluated from left to right, so the name is taken from the
    // signature before the signature is moved away.
    return CalcFunction{function_name(*signature), std::move(*signature), std::move(*description)};
}

std::optional<std::string> read_missing_font(const Json& element) { return read_text(element); }

// Does not refuse: a missing or non-string member becomes an empty text, which keeps the undo
// list's positions intact.
UndoAction read_undo_action(const Json& element) {
    return UndoAction{read_text(member(element, "comment")).value_or(""),
                      read_text(member(element, "dateTime")).value_or("")};
}

// A bad piece is set aside without losing the others. For "1,2,3,4;;x" the result is one rectangle
// and "x" as unreadable, while the empty piece is dropped.
TextSelection read_text_selection(std::string_view payload) {
    TextSelection selection;
    for (std::string_view piece : split(payload, ';')) {
        auto rect = read_rect_text(piece);
        if (!rect)
            selection.unreadable.emplace_back(piece);
        else if (*rect)
            selection.rects.push_back(**rect);
    }
    return selection;
}

std::vector<std::int32_t> scan_tab_stops(std::string_view text) {
    std::vector<std::int32_t> stops;
    auto pieces = split(text, '{');
    // The first two pieces lie before the first entry: the text ahead of the outer brace, and the
    // first entry's key.
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        auto position = scan_int_after(pieces[i], "\"position\"");
        if (!position) continue;
        auto style = scan_int_after(pieces[i], "\"style\"");
        // A stop needs a readable style other than 4; an entry without a style is left out.
        if (style && *style != 4) stops.push_back(*position);
    }
    return stops;
}

std::optional<std::int32_t> scan_int_after(std::string_view piece, std::string_view key) {
    auto at = piece.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = piece.substr(at + key.size());
    // Cuts at the next occurrence of the key, so a value missing here is not taken from a later
    // one.
    rest = rest.substr(0, rest.find(key));
    // Skipping quotes along with spaces and colons makes "567" and a bare 567 read alike. If no
    // number follows, the run is empty and the reader gives nothing.
    std::size_t skip = 0;
    while (skip < rest.size() && (rest[skip] == ' ' || rest[skip] == '"' || rest[skip] == ':')) ++skip;
    rest.remove_prefix(skip);
    std::size_t run = 0;
    while (run < rest.size() && (rest[run] == '-' || (rest[run] >= '0' && rest[run] <= '9'))) ++run;
    // A "-" after the first character is no digit to the decimal reader.
    return signed_32_text(rest.substr(0, run));
}

// "ABS(Number)" gives "ABS"; a signature without a parenthesis is returned whole, trimmed.
std::string function_name(std::string_view signature) {
    return std::string(white_space::trim(signature.substr(0, signature.find('('))));
}

std::string make_notice(std::string_view sentence, std::string_view payload) {
    // The payload goes in as an argument, so braces in its JSON are not taken for format fields.
    // The sentence is the format string and must be a valid one.
    if (payload.size() <= kNoticeQuote) return fmt::format(fmt::runtime(sentence), payload);
    // The loop steps back over UTF-8 continuation bytes until the first dropped byte starts a
    // character, so no character is split. The quoted size is that of the full payload.
    std::size_t cut = kNoticeQuote;
    while (cut > 0 && (static_cast<unsigned char>(payload[cut]) & 0xc0) == 0x80) --cut;
    std::string quoted = fmt::format("{}... ({} bytes)", payload.substr(0, cut), payload.size());
    return fmt::format(fmt::runtime(sentence), quoted);
}

// Once the limit is reached, later notices are dropped and the earliest are kept.
void add_notice(std::vector<std::string>& notices, std::string text) {
    if (notices.size() < kNoticeLimit) notices.push_back(std::move(text));
}

}  // namespace vorn_lok::events
