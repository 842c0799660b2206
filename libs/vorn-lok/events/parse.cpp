/*
 * Turns the text payloads of engine events, and the undo list, into typed values. The JSON readers
 * parse the text, pick fields with `member` and check each with a small reader; a required field
 * that fails makes the result unreadable, so no half-filled value gets out. An empty optional can
 * mean either a different kind of message or a bad one, while `Read` keeps a failure apart from a
 * valid empty result. `apply_a11y_payload` differs in writing straight into the document's state.
 * Nothing is remembered between calls.
 */
#include "vorn-lok/events/parse.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::events::parse {

namespace log = vorn_platform::logging;

namespace {

// These must equal the numbers of the matching `kA11y` types in callback.cpp, since
// `apply_a11y_payload` is handed the raw type. The other accessibility types need no constant
// because they share the general path.
constexpr int kFocusedCellChanged = 67;
constexpr int kEditingInSelectionState = 68;
constexpr int kSelectionChanged = 69;

// Drops the reason of a parse failure. A reader that has to report it calls `read_json` itself, as
// `read_undo_list` does.
std::optional<Json> json_of(std::string_view payload) {
    auto value = read_json(payload);
    if (!value) return std::nullopt;
    return std::move(*value);
}

// The type test has to come first, because `get_ref` throws on a value that is not a string. A
// number or a null is simply no match.
bool text_is(const Json& value, std::string_view word) {
    return value.is_string() && value.get_ref<const std::string&>() == word;
}

// A JSON integer from 0 to 4294967295.
std::optional<std::uint32_t> u32_integer(const Json& value) {
    // A number written with a fraction is refused even when it is whole, such as 3.0.
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        // Checked before the cast, which would otherwise turn 4294967296 into 0.
        if (n > 0xffff'ffffu) return std::nullopt;
        return static_cast<std::uint32_t>(n);
    }
    // The parser stores numbers without a minus sign as unsigned, so parsed text that gets here
    // had one: -5 is refused and -0 counts as 0.
    if (value.get<std::int64_t>() != 0) return std::nullopt;
    return 0u;
}

// A non-negative JSON integer or a text of digits with an optional "+", within 32 bits.
std::optional<std::uint32_t> window_id(const Json& value) {
    if (value.is_string()) {
        // The text form has the same upper limit as the number form, so "4294967296" is refused
        // instead of wrapping to another window's id.
        auto n = read_decimal_text(value);
        if (!n || *n > 0xffff'ffffu) return std::nullopt;
        return static_cast<std::uint32_t>(*n);
    }
    return u32_integer(value);
}

// Reads the columns or the rows of a table report. One unreadable part fails the whole axis, and
// with it the table.
std::optional<TableAxis> read_axis(const Json& axis) {
    TableAxis a;
    const Json& entries = member(axis, "entries");
    if (!text_is(entries, "")) {
        auto list = read_list<TableEntry>(entries, read_table_entry);
        if (!list) return std::nullopt;
        a.entries = std::move(*list);
    }
    static constexpr const char* kLimits[] = {"leftMin", "leftMax", "rightMin", "rightMax"};
    // The four limits come together or not at all. With none of them `a.limits` stays unset; with
    // only "leftMin" and "leftMax" the count is 2 and the axis is refused.
    int present = 0;
    for (const char* key : kLimits) present += axis.contains(key) ? 1 : 0;
    if (present == 4) {
        // Filled in the order of `kLimits` and handed on by position, so that order and the fields
        // of `TableLimits` must change together.
        std::int32_t v[4];
        for (int i = 0; i < 4; ++i) {
            auto n = int_field(member(axis, kLimits[i]));
            if (!n) return std::nullopt;
            v[i] = *n;
        }
        a.limits = client::TableLimits{v[0], v[1], v[2], v[3]};
    } else if (present != 0) {
        return std::nullopt;
    }
    auto left = int_field(member(axis, "left"));
    auto right = int_field(member(axis, "right"));
    auto offset = int_field(member(axis, "tableOffset"));
    // Tests whether the numbers could be read, not their values: a `left` of 0 is valid.
    if (!left || !right || !offset) return std::nullopt;
    a.left = *left;
    a.right = *right;
    a.table_offset = *offset;
    return a;
}

}  // namespace

std::optional<TwipRect> read_payload_rect(std::string_view label, std::string_view payload,
                                          std::vector<std::string>& notices) {
    auto rect = read_rect_text(payload);
    if (!rect) {
        // The doubled braces survive the first formatting: "cursor" gives "an unreadable cursor:
        // {}", and `make_notice` then puts the payload in. A label must therefore contain no
        // braces of its own.
        add_notice(notices, make_notice(fmt::format("an unreadable {}: {{}}", label), payload));
        return std::nullopt;
    }
    return *rect;
}

// Accepts two forms, a JSON object or plain text of the kind "command=state", told apart by the
// first character.
std::optional<client::StateChange> read_state_change(std::string_view payload) {
    if (payload.starts_with('{')) {
        auto json = json_of(payload);
        if (!json) return std::nullopt;
        auto command = read_text(member(*json, "commandName"));
        if (!command) return std::nullopt;
        // Comes before the state is looked at, so a mixed state wins over a "state" field sent
        // along with it. Only the JSON value true counts, not the text "true".
        if (member(*json, "dontcare") == Json(true))
            return client::StateChange{*command, client::kMixedState};
        const Json& state = member(*json, "state");
        // A text state is taken without its quotes; other values are written as JSON, so true
        // becomes "true" and both forms of payload compare alike.
        if (state.is_string()) return client::StateChange{*command, state.get<std::string>()};
        return client::StateChange{*command, state.dump()};
    }
    // Splits at the first equals sign, so later ones belong to the state: "a=b=c" gives the
    // command "a" and the state "b=c".
    auto at = payload.find('=');
    if (at == std::string_view::npos) return std::nullopt;
    return client::StateChange{std::string(payload.substr(0, at)), std::string(payload.substr(at + 1))};
}

std::optional<CommandResult> read_command_result(std::string_view payload) {
    auto json = json_of(payload);
    if (!json) return std::nullopt;
    auto command = read_text(member(*json, "commandName"));
    auto success = read_bool(member(*json, "success"));
    // Tests that both fields are there. A command that reports failure is still a readable result,
    // with `success` false.
    if (!command || !success) return std::nullopt;
    return CommandResult{*command, *success};
}

Read<std::vector<TwipRect>> read_search_hits(std::string_view payload) {
    auto json = json_of(payload);
    if (!json) return std::unexpected(Unreadable{});
    auto hits = read_list<TwipRect>(member(*json, "searchResultSelection"), read_search_hit);
    if (!hits) return std::unexpected(Unreadable{});
    return std::move(*hits);
}

// Searches the text instead of parsing it as JSON, and scans from the first "tabs" key up to the
// next one, or to the end if there is no second. Tab stops of a later block are thus left out, and
// without the key the list is empty.
std::vector<std::int32_t> read_tab_stops(std::string_view payload) {
    constexpr std::string_view kTabs = "\"tabs\"";
    auto at = payload.find(kTabs);
    if (at == std::string_view::npos) return {};
    std::string_view rest = payload.substr(at + kTabs.size());
    return scan_tab_stops(rest.substr(0, rest.find(kTabs)));
}

std::optional<WindowNotice> read_window_notice(std::string_view payload, WindowForm form) {
    auto json = json_of(payload);
    if (!json) return std::nullopt;
    std::string action = read_text(member(*json, "action")).value_or("");
    auto id = window_id(member(*json, "id"));
    if (!id) return std::nullopt;
    std::optional<std::string> title = read_text(member(*json, "title"));
    // The "text" field stands in only when "title" cannot be read.
    if (!title) title = read_text(member(*json, "text"));
    if (form == WindowForm::Dialog) {
        // Any action except "close" counts as an opening, so updates of an open dialog give
        // `Opened` again; the caller has to sort out repeated ids.
        if (!text_is(member(*json, "jsontype"), "dialog") || action == "close") return std::nullopt;
        return WindowNotice{WindowNotice::Kind::Opened, *id, std::move(title)};
    }
    if (action == "created") {
        // A tooltip is a window as well, but must not be reported as opened, or the caller would
        // close it.
        if (text_is(member(*json, "type"), "tooltip")) return std::nullopt;
        return WindowNotice{WindowNotice::Kind::Opened, *id, std::move(title)};
    }
    // A title change without a readable title is ignored, so it cannot overwrite a remembered one.
    if (action == "title_changed" && title) return WindowNotice{WindowNotice::Kind::TitleChanged, *id, title};
    return std::nullopt;
}

Read<std::optional<TableSelection>> read_table_selection(std::string_view payload) {
    auto json = json_of(payload);
    // The object test matters because `empty()` is true for null and [] as well. Those are
    // unreadable, while {} is the valid report that no table is selected.
    if (!json || !json->is_object()) return std::unexpected(Unreadable{});
    if (json->empty()) return std::optional<TableSelection>();
    auto columns = read_axis(member(*json, "columns"));
    if (!columns) return std::unexpected(Unreadable{});
    auto rows = read_axis(member(*json, "rows"));
    if (!rows) return std::unexpected(Unreadable{});
    return std::optional<TableSelection>(TableSelection{std::move(*columns), std::move(*rows)});
}

Read<std::vector<ReferenceMark>> read_marks(std::string_view payload) {
    auto json = json_of(payload);
    if (!json) return std::unexpected(Unreadable{});
    auto marks = read_list<ReferenceMark>(member(*json, "marks"), read_reference_mark);
    if (!marks) return std::unexpected(Unreadable{});
    return std::move(*marks);
}

// All three markers must match. Otherwise the result is empty, and the caller goes on to try the
// same payload as a dialog.
std::optional<std::string> read_formula_bar_text(std::string_view payload) {
    auto json = json_of(payload);
    if (!json || !text_is(member(*json, "jsontype"), "formulabar")) return std::nullopt;
    const Json& data = member(*json, "data");
    if (!text_is(member(data, "control_id"), "sc_input_window") ||
        !text_is(member(data, "action_type"), "setText"))
        return std::nullopt;
    return read_text(member(data, "text"));
}

Read<std::vector<CalcFunction>> read_functions(std::string_view payload) {
    // This word is not JSON, so it has to be caught before parsing; it would otherwise count as
    // unreadable and leave the old list standing.
    if (payload == "hidetip") return std::vector<CalcFunction>{};
    auto json = json_of(payload);
    if (!json) return std::unexpected(Unreadable{});
    // The list is the top-level value here, not a field of an object as in the marks and fonts
    // payloads.
    auto functions = read_list<CalcFunction>(*json, read_calc_function);
    if (!functions) return std::unexpected(Unreadable{});
    return std::move(*functions);
}

Read<std::vector<std::string>> read_missing_fonts(std::string_view payload) {
    auto json = json_of(payload);
    if (!json) return std::unexpected(Unreadable{});
    auto fonts = read_list<std::string>(member(*json, "fontsmissing"), read_missing_font);
    if (!fonts) return std::unexpected(Unreadable{});
    return std::move(*fonts);
}

// Keeps what follows the last space: "com.sun.star.text.TextDocument Graphic" gives "Graphic".
// Text without a space is returned whole.
std::string read_context(std::string_view payload) {
    auto space = payload.rfind(' ');
    return std::string(space == std::string_view::npos ? payload : payload.substr(space + 1));
}

// Matches whole names with their case, so "Draw" is an object context but "DrawPage" is not.
bool is_object_context(std::string_view context) {
    constexpr std::string_view kObjects[] = {"Graphic", "Frame", "OLE", "Media", "Draw"};
    return std::find(std::begin(kObjects), std::end(kObjects), context) != std::end(kObjects);
}

void apply_a11y_payload(int type, std::string_view payload, client::DocState& state) {
    auto json = json_of(payload);
    if (!json) {
        log::warn(kTarget, "lok: an a11y payload is not JSON");
        return;
    }
    if (type == kSelectionChanged) {
        // Everything is cleared before the action is looked at, so a removed selection leaves no
        // text, caret or range behind. Any other action then fills in only the text.
        state.edit_text.clear();
        state.a11y_caret.reset();
        state.a11y_selection.reset();
        if (!text_is(member(*json, "action"), "remove")) {
            if (auto text = read_text(member(*json, "text"))) state.edit_text = std::move(*text);
        }
        return;
    }
    // Two of the types wrap the paragraph in a field of its own; for the others the payload itself
    // is the paragraph.
    const Json& object =
        type == kFocusedCellChanged || type == kEditingInSelectionState ? member(*json, "paragraph") : *json;
    // From here a missing field leaves the state as it is, so a payload with only a position moves
    // the caret and keeps the text.
    if (auto content = read_text(member(object, "content"))) state.edit_text = std::move(*content);
    // A position that is present but no valid count clears the caret instead of keeping the old
    // one.
    if (const Json& position = member(object, "position"); !position.is_null())
        state.a11y_caret = read_count(position);
    if (const Json& start = member(object, "start"); !start.is_null()) {
        auto from = read_count(start);
        auto to = read_count(member(object, "end"));
        // The range needs both ends; a start without a readable end clears the earlier range.
        if (from && to)
            state.a11y_selection = std::pair{*from, *to};
        else
            state.a11y_selection.reset();
    }
}

std::optional<std::string> read_formula_usage(std::string_view payload) {
    auto json = json_of(payload);
    if (!json || !text_is(member(*json, "type"), "formulausage")) return std::nullopt;
    return read_text(member(*json, "text"));
}

std::optional<client::CellPopup> read_cell_popup(std::string_view payload) {
    auto json = json_of(payload);
    if (!json) return std::nullopt;
    const Json& type = member(*json, "type");
    if (text_is(type, "autofilter") || text_is(type, "datalist")) {
        auto col = u32_integer(member(*json, "col"));
        auto row = u32_integer(member(*json, "row"));
        // A popup without a usable cell is dropped. Column 0 and row 0 are valid, as the test is
        // only for presence.
        if (!col || !row) return std::nullopt;
        if (text_is(type, "autofilter")) return client::FilterMenu{*col, *row};
        return client::ChoiceList{*col, *row};
    }
    if (text_is(type, "validityerror")) {
        auto title = read_text(member(*json, "title"));
        auto message = read_text(member(*json, "message"));
        auto style = read_text(member(*json, "style"));
        auto accepted = read_bool(member(*json, "accepted"));
        // All four fields are required, but `accepted` may be false: the test asks whether it was
        // read, not what it says.
        if (!title || !message || !style || !accepted) return std::nullopt;
        return client::EntryNotice{*title, *message, *style, *accepted};
    }
    return std::nullopt;
}

vorn::Result<std::vector<UndoAction>> read_undo_list(std::string_view values) {
    auto json = read_json(values);
    if (!json)
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          fmt::format("a bad undo list: {}", json.error().message));
    std::vector<UndoAction> actions;
    const Json& list = member(*json, "actions");
    // Values that parse but hold no list of actions give an empty result, not an error. Only
    // broken JSON fails, and then with the parser's message.
    if (!list.is_array()) return actions;
    for (const Json& element : list) actions.push_back(read_undo_action(element));
    return actions;
}

}  // namespace vorn_lok::events::parse
