#include "vorn-lok/worker/named.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

#include "vorn-base/debug_text.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/events/parse.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-lok/values.hpp"
#include "vorn-lok/white_space.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/reads.hpp"
#include "vorn-lok/worker/resumable.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;
using commands::ArgKind;
using commands::CommandCheck;
using commands::CommandSpec;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::string_view, 29> kReadable = {
    ".uno:CharFontName",
    ".uno:StyleApply",
    ".uno:Undo",
    ".uno:Redo",
    ".uno:ViewAnnotations",
    ".uno:AcceptTrackedChanges",
    ".uno:Bookmarks",
    ".uno:Formula",
    ".uno:WordCount",
    ".uno:Outline",
    ".uno:SheetGeometryData?columns=true&rows=true&sizes=true&hidden=true&filtered=false&groups=false",
    ".uno:DefinedNames",
    ".uno:SelectedRange",
    ".uno:Validation",
    ".uno:ConditionalFormats",
    ".uno:NumberFormatCode",
    ".uno:Chart",
    ".uno:PivotTable",
    ".uno:PrintLayout",
    ".uno:SheetProtection",
    ".uno:ExternalLinks",
    ".uno:SlideDesign",
    ".uno:SlideObjects",
    ".uno:SlideNotes",
    ".uno:SlideTransition",
    ".uno:SlideAnimations",
    ".uno:SlideMedia",
    ".uno:SlideShow",
    ".uno:SlideCheck",
};

constexpr std::array<std::string_view, 6> kWithParameters = {
    ".uno:DefinedNames",     ".uno:CommandStates",    ".uno:SheetReferences",
    ".uno:NumberFormatCode", ".uno:AutoFilterValues", ".uno:DataSelectValues",
};

events::EventStore& store() { return events::event_store(); }

// The resolved flag of the comment with the id; none when the document has no such comment.
vorn::Result<std::optional<bool>> comment_resolved(const ffi::Document& doc, std::string_view comment) {
    auto values = ffi::command_values(doc, ".uno:ViewAnnotations");
    if (!values) return vorn::fail(values.error());
    auto comments = review::read_comments(*values);
    if (!comments) return vorn::fail(comments.error());
    for (const review::CommentEntry& c : *comments)
        if (c.id == comment) return std::optional<bool>(c.resolved);
    return std::optional<bool>{};
}

// LibreOffice 25.2 toggles a thread's resolved flag but never marks the request done, so it reports every
// resolve as failed ("success": false, Some((".uno:ResolveComment", false))). The flag itself, read before
// and after, tells what happened (the engine adds one undo step for it, which stays when the flag moved).
vorn::Status resolve_comment(std::uint64_t id, const ffi::Document& doc, const CommandSpec& spec,
                             std::span<const std::string> args, const std::optional<std::string>& arguments) {
    std::string_view comment = args.empty() ? std::string_view{} : std::string_view(args[0]);
    if (auto settled = settle_input(id, doc); !settled) return settled;
    auto before = comment_resolved(doc, comment);
    if (!before) return vorn::fail(before.error());
    if (!*before)
        return vorn::fail(command_error(spec, fmt::format("the document has no comment {}", comment)));
    if (auto posted = post_and_wait(id, doc, spec.uno, arguments); !posted) return posted;
    auto after = comment_resolved(doc, comment);
    if (!after) return vorn::fail(after.error());
    if (*after && **after != **before) return {};
    return vorn::fail(
        command_error(spec, fmt::format("comment {} stayed {}", comment, **before ? "resolved" : "open")));
}

// The engine reports a command's result from its loop once the request has let it run (the wait pauses the
// request); the result of this post is waited for up to the check's limit. A late result of an earlier post
// is no answer to this one.
std::optional<events::CommandResult> wait_for_result(std::uint64_t id, std::string_view command) {
    return store().wait_for_command_result(id, command, kCheckWait);
}

std::string reported_text(const std::optional<events::CommandResult>& result) {
    if (!result) return "None";
    return fmt::format("Some(({}, {}))", vorn::debug_text(result->command), result->success);
}

std::string count_query(const CommandSpec& spec) { return fmt::format("{}Count", spec.uno); }

// Undo or redo on a spreadsheet: a cell being edited takes the step without moving the count.
vorn::Status sheet_undo(std::uint64_t id, const ffi::Document& doc, const CommandSpec& spec,
                        const std::optional<std::string>& arguments) {
    std::string query = count_query(spec);
    auto before = read_count(doc, query);
    if (!before) return vorn::fail(before.error());
    auto edit = store().cell_edit_text(id);
    if (!edit) return vorn::fail(vorn::ErrorKind::Other, "the document left the event watch");
    // The engine may run the undo after the post returned: its result, when one comes, says when it is done.
    if (auto posted = post_and_wait(id, doc, spec.uno, arguments); !posted) return posted;
    auto after = read_count(doc, query);
    if (!after) return vorn::fail(after.error());
    if (*before > 0 && *after == *before - 1) return {};
    if (!store().is_registered(id))
        return vorn::fail(vorn::ErrorKind::Other, "the document left the event watch");
    auto changed = store().wait_for_cell_edit_change(id, *edit, kCheckWait);
    if (!changed) return vorn::fail(vorn::ErrorKind::Other, "the document left the event watch");
    if (*changed != *edit) {
        log::info(kTargetInput, "lok-worker: {} in a cell edit", spec.id);
        return {};
    }
    return vorn::fail(vorn::ErrorKind::Other,
                      fmt::format("{}: neither {} nor the cell edit moved", spec.id, query));
}

// The check of the record's kind; an outer error is a read failure (no rollback), an inner one the
// check's own failure.
vorn::Result<std::optional<vorn::Error>> run_check(std::uint64_t id, const ffi::Document& doc,
                                                   const CommandSpec& spec, std::span<const std::string> args,
                                                   std::optional<std::uint64_t> count_before,
                                                   std::span<const UndoAction> steps_before) {
    using Outcome = std::optional<vorn::Error>;
    switch (spec.check) {
        case CommandCheck::Succeeds: {
            auto result = wait_for_result(id, spec.uno);
            if (result && result->success) return Outcome{};
            return Outcome{command_error(spec, fmt::format("the kernel reported {}", reported_text(result)))};
        }
        case CommandCheck::UndoMoves: {
            // The engine may run the undo after the post returned; its result says when it is done.
            (void)wait_for_result(id, spec.uno);
            std::string query = count_query(spec);
            auto after = read_count(doc, query);
            if (!after) return vorn::fail(after.error());
            if (*count_before > 0 && *after == *count_before - 1) return Outcome{};
            return Outcome{
                command_error(spec, fmt::format("{} went {} to {}", query, *count_before, *after))};
        }
        case CommandCheck::StateShows: {
            std::string expected =
                expected_state_text(spec.args.empty() ? ArgKind::Text : spec.args[0].kind,
                                    args.empty() ? std::string_view{} : std::string_view(args[0]));
            auto seen = store().wait_for_state(id, spec.uno, expected, kCheckWait);
            if (seen && *seen == expected) return Outcome{};
            return Outcome{command_error(
                spec, fmt::format("the kernel reports {}, not {}", vorn::debug_option(seen), expected))};
        }
        case CommandCheck::Undoable: {
            auto after = read_undo_steps(doc);
            if (!after) return vorn::fail(after.error());
            if (count_new_steps(steps_before, *after) > 0) return Outcome{};
            return Outcome{command_error(spec, "the undo history did not move")};
        }
        case CommandCheck::StyleListed: {
            auto values = ffi::command_values(doc, ".uno:StyleApply");
            if (!values) return vorn::fail(values.error());
            std::string_view family = args.size() > 1 ? std::string_view(args[1]) : std::string_view{};
            auto styles = values::read_style_families(*values, family);
            if (!styles) return vorn::fail(styles.error());
            std::string_view name = args.empty() ? std::string_view{} : std::string_view(args[0]);
            if (std::find(styles->begin(), styles->end(), name) != styles->end()) return Outcome{};
            return Outcome{command_error(spec, fmt::format("the style list lacks {}", name))};
        }
        case CommandCheck::CropMode:
            if (store().wait_for_crop_mode(id, kCheckWait)) return Outcome{};
            return Outcome{command_error(spec, "the image did not enter crop mode")};
        case CommandCheck::Reported:
            if (wait_for_result(id, spec.uno)) return Outcome{};
            return Outcome{command_error(spec, "the kernel reported no completion")};
    }
    return Outcome{};
}

// For a while after the view's tools came back from a selected object's, the engine still refuses some text
// commands ("success": false, no undo step): a field (".uno:InsertField") ran about 500 ms after the
// Escape that left a selected image, on a loaded machine, and no event marks the moment. An undoable
// command refused then is posted again after a pause until it runs or the time is up; one that left no
// step cannot have done anything to roll back.
constexpr std::chrono::milliseconds kRepostPause{50};

bool refused_while_tools_settle(std::uint64_t id, const CommandSpec& spec) {
    if (spec.check != CommandCheck::Undoable || !store().object_tools_left_within(id, kCheckWait))
        return false;
    auto result = wait_for_result(id, spec.uno);
    return !result || !result->success;
}

}  // namespace

vorn::Error command_error(const CommandSpec& spec, std::string_view message) {
    return vorn::Error::other(fmt::format("{}: {}", spec.id, message));
}

vorn::Result<std::uint64_t> parse_count(std::string_view query, std::string_view values) {
    std::string_view text = white_space::trim(values);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint64_t count = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return vorn::fail(vorn::ErrorKind::Other, fmt::format("a bad {}: {}", query, values));
    return count;
}

std::string expected_state_text(ArgKind kind, std::string_view value) {
    if (kind != ArgKind::Float) return std::string(value);
    double number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc{} || end != value.data() + value.size()) return std::string(value);
    return fmt::format("{}", number);
}

std::size_t count_new_steps(std::span<const UndoAction> earlier, std::span<const UndoAction> later) {
    if (earlier.empty()) return later.size();
    auto it = std::find(later.begin(), later.end(), earlier.front());
    return static_cast<std::size_t>(it - later.begin());
}

bool is_readable_query(std::string_view query) {
    if (std::find(kReadable.begin(), kReadable.end(), query) != kReadable.end()) return true;
    std::string_view name = query.substr(0, query.find('?'));
    return std::find(kWithParameters.begin(), kWithParameters.end(), name) != kWithParameters.end();
}

vorn::Result<std::vector<UndoAction>> read_undo_steps(const ffi::Document& doc) {
    auto values = ffi::command_values(doc, ".uno:Undo");
    if (!values) return vorn::fail(values.error());
    return events::parse::read_undo_list(*values);
}

vorn::Result<std::uint64_t> read_count(const ffi::Document& doc, std::string_view query) {
    auto values = ffi::command_values(doc, query);
    if (values) return parse_count(query, *values);
    constexpr std::string_view kSuffix = "Count";
    if (!query.ends_with(kSuffix)) return vorn::fail(values.error());
    auto list = ffi::command_values(doc, query.substr(0, query.size() - kSuffix.size()));
    if (!list) return vorn::fail(values.error());
    auto actions = events::parse::read_undo_list(*list);
    if (!actions) return vorn::fail(actions.error());
    return actions->size();
}

namespace {

// The documents with input posted since their last settling; touched by the main thread only.
std::unordered_set<std::uint64_t>& unsettled() {
    static std::unordered_set<std::uint64_t> ids;
    return ids;
}

}  // namespace

void note_input_posted(std::uint64_t id) { unsettled().insert(id); }

vorn::Status settle_input(std::uint64_t id, const ffi::Document& doc) {
    if (unsettled().erase(id) == 0) return {};
    // The other document kinds answer no result for it.
    if (ffi::document_type(doc) != 0) return {};
    return post_and_wait(id, doc, ".uno:Repaginate", std::nullopt);
}

vorn::Status post_and_wait(std::uint64_t id, const ffi::Document& doc, std::string_view command,
                           const std::optional<std::string>& arguments) {
    store().clear_command_result(id);
    if (auto posted = ffi::post_uno_command(doc, command, arguments, true); !posted) return posted;
    (void)wait_for_result(id, command);
    return {};
}

vorn::Status undo_steps(std::uint64_t id, const ffi::Document& doc, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (auto undone = post_and_wait(id, doc, ".uno:Undo", std::nullopt); !undone) return undone;
    return {};
}

vorn::Status post_and_check(std::uint64_t id, const ffi::Document& doc, const CommandSpec& spec,
                            std::span<const std::string> args, const std::optional<std::string>& arguments) {
    std::size_t checked = std::min(args.size(), spec.args.size());
    for (std::size_t i = 0; i < checked; ++i) {
        if (spec.args[i].kind != ArgKind::FontName) continue;
        auto values = ffi::command_values(doc, ".uno:CharFontName");
        if (!values) return vorn::fail(values.error());
        auto fonts = values::read_font_list(*values);
        if (!fonts) return vorn::fail(fonts.error());
        if (std::find(fonts->begin(), fonts->end(), args[i]) == fonts->end())
            return vorn::fail(command_error(spec, fmt::format("the kernel lists no font {}", args[i])));
    }

    if (auto settled = settle_input(id, doc); !settled) return settled;
    // A selection just left (Escape, a click in the text) keeps the object's tools for a moment, and a
    // text command posted then fails; one that still finds them afterwards fails with its own error.
    if (!store().wait_for_tools_to_follow_selection(id, kCheckWait))
        log::warn(kTargetInput, "lok-worker: {} runs with a selected object's tools", spec.id);
    if (spec.check == CommandCheck::UndoMoves && ffi::document_type(doc) == 1)
        return sheet_undo(id, doc, spec, arguments);

    std::optional<std::uint64_t> count_before;
    if (spec.check == CommandCheck::UndoMoves) {
        std::string query = count_query(spec);
        auto count = read_count(doc, query);
        if (!count) return vorn::fail(count.error());
        if (*count == 0) return vorn::fail(command_error(spec, fmt::format("{} is 0", query)));
        count_before = *count;
    }
    auto steps_before = read_undo_steps(doc);
    if (!steps_before) return vorn::fail(steps_before.error());

    store().clear_command_result(id);
    if (auto posted = ffi::post_uno_command(doc, spec.uno, arguments, true); !posted) return posted;

    auto outcome = run_check(id, doc, spec, args, count_before, *steps_before);
    while (outcome && *outcome && refused_while_tools_settle(id, spec)) {
        sleep_for(kRepostPause);
        store().clear_command_result(id);
        if (auto posted = ffi::post_uno_command(doc, spec.uno, arguments, true); !posted) return posted;
        outcome = run_check(id, doc, spec, args, count_before, *steps_before);
    }
    if (!outcome) return vorn::fail(outcome.error());
    if (!*outcome) return {};
    if (spec.check == CommandCheck::UndoMoves) return vorn::fail(std::move(**outcome));

    auto steps_after = read_undo_steps(doc);
    if (!steps_after) return vorn::fail(steps_after.error());
    std::size_t added = count_new_steps(*steps_before, *steps_after);
    if (auto undone = undo_steps(id, doc, added); !undone) return undone;
    log::warn(kTargetInput, "lok-worker: {} failed, {} steps undone", spec.id, added);
    return vorn::fail(std::move(**outcome));
}

Reply run_named_command(const ffi::Office&, Payload payload) {
    auto request = client::CommandRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    auto spec = commands::find_command(request->command);
    if (!spec) return vorn::fail(spec.error());
    auto arguments = commands::build_command_arguments(**spec, request->args);
    if (!arguments) return vorn::fail(arguments.error());
    auto done = with_document(request->doc, [&](const ffi::Document& d) {
        if ((*spec)->id == "comment.resolve")
            return resolve_comment(request->doc, d, **spec, request->args, *arguments);
        return post_and_check(request->doc, d, **spec, request->args, *arguments);
    });
    if (!done) return vorn::fail(done.error());
    log::info(kTargetInput, "lok-worker: ran {}", request->command);
    return Bytes{};
}

Reply serve_command_values(const ffi::Office&, Payload payload) {
    auto request = client::CommandValuesRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    if (!is_readable_query(request->query))
        return vorn::fail(vorn::ErrorKind::InvalidInput,
                          fmt::format("{} is not a readable list", request->query));
    auto values = with_document(request->doc, [&](const ffi::Document& d) -> vorn::Result<std::string> {
        return read_values(request->doc, d, request->query, [&] { return settle_input(request->doc, d); });
    });
    if (!values) return vorn::fail(values.error());
    return client::CommandValuesReply{std::move(*values)}.encode();
}

}  // namespace vorn_lok::worker
