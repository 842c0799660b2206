/*
 * Carries work between the UI thread and the lane. push_input numbers each input and puts it in
 * the inbox; the lane's results gather in the outbox until a queued pump call hands them to
 * apply_lane_results, which updates counters, revision and tiles and then emits the signals. The
 * public fields are plain, unlocked data, so they belong to the UI thread; what the lane shares is
 * held by shared pointers. start must build both queues before the lane is spawned, and the
 * destructor must close them.
 */
#include "vorn-lok/view/lok_view.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <limits>

#include "vorn-base/contract.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/commands.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kViewTarget = "vorn_lok::view";

// Keeps the low 32 bits: 12000 stays 12000, while 4294967301 (2^32 + 5) becomes 5.
std::int32_t cut_to_32(std::uint64_t twips) { return static_cast<std::int32_t>(twips); }

}  // namespace

vorn::Result<DocumentInfo> read_document_info(client::EngineClient& client, const client::DocHandle& handle) {
    auto size = handle.document_size(client);
    if (!size) return vorn::fail(std::move(size.error()));
    auto pages = handle.page_rects(client);
    if (!pages) return vorn::fail(std::move(pages.error()));
    return DocumentInfo{size->width, size->height, std::move(*pages)};
}

LokView::LokView(client::DocHandle handle, DocumentInfo info, std::shared_ptr<client::WorkerLock> lock,
                 std::shared_ptr<client::Clipboard> clipboard, QObject* parent)
    : LokView(std::make_shared<WorkerViewEngine>(std::move(lock), handle, std::move(clipboard)),
              std::move(info), parent) {}

LokView::LokView(std::shared_ptr<ViewEngine> engine, DocumentInfo info, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {
    start(std::move(info));
}

void LokView::start(DocumentInfo info) {
    logging::info(kViewTarget, "lok: {} pages", info.pages.size());
    inbox_ = std::make_shared<LaneInbox>();
    // The pump: one queued call on the UI thread for each burst of results; it takes all that waits.
    QPointer<LokView> weak(this);
    // The call is posted to the application object because this runs when the lane delivers, and
    // the view may be gone by then. The weak pointer is tested only on the UI thread, where the
    // view is also destroyed, so the view cannot vanish between the test and pump().
    outbox_ = std::make_shared<LaneOutbox>([weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (weak) weak->pump();
            },
            Qt::QueuedConnection);
    });
    spawn_view_lane(engine_, inbox_, outbox_, ran_);
    auto feed = engine_->feed();
    watch_ = new EventWatch(std::move(feed), engine_, this);
    revision = engine_->handle().revision_stamp;
    doc_size = {cut_to_32(info.width), cut_to_32(info.height)};
    // Size, pages and revision from the load are in place before the watch starts, so pushed
    // states are laid over them and not the reverse.
    pages = std::move(info.pages);
    off::awaits_first_frame(this);
    watch_->start();
}

// QObject would delete the child watch too, but only after the queue and engine members are
// destroyed. Deleting it here comes first, and also removes it from the children, so it is not
// deleted twice.
LokView::~LokView() {
    off::first_frame_done(this);
    // The watch is cancelled first; the lane finds the queues closed and ends by itself.
    delete watch_;
    watch_ = nullptr;
    // Nothing here waits for the lane's thread: a lane busy in the engine ends when it cannot
    // deliver its result, leaving later inputs unrun.
    outbox_->close_receiver();
    inbox_->close();
}

// Numbers start at 1 and follow push order. After a letter, an arrow key and a mouse press,
// inputs_queued is 3 and last_editing_input is 1.
void LokView::push_input(ViewInput input) {
    inputs_queued += 1;
    const std::uint64_t number = inputs_queued;
    const auto now = std::chrono::steady_clock::now();
    if (counts_as_editing(input)) {
        last_editing_input = number;
        clock.edit_pushed(now);
    }
    // Must come before the move into the inbox below, since it copies the input. The cursor is the
    // one known at the push, not where the engine will have it when the input runs.
    if (moves_the_document(input)) sent.push_back({input, number, cursor});
    if (!inbox_->send(QueuedInput{std::move(input), number, now}))
        vorn::contract_stop("the input queue lives with the view");
    logging::trace(kViewTarget, "lok: input {} queued", number);
}

// Numbers rise from front to back, so popping from the front is enough: with 3, 5 and 8 kept, 5
// leaves only 8.
void LokView::forget_sent_through(std::uint64_t number) {
    while (!sent.empty() && sent.front().number <= number) sent.pop_front();
}

vorn::Status LokView::run_command(std::string_view id, std::span<const std::string> args) {
    auto spec = commands::find_command(id);
    if (!spec) return vorn::fail(std::move(spec.error()));
    if (commands::needs_revision_check(**spec, args))
        return vorn::fail(vorn::Error::invalid_input(
            fmt::format("{} names something by number; run it at the state it was read", id)));
    // The built arguments are thrown away; this only refuses bad ones now, while the caller can
    // still get the error. The queue carries the id and the strings, copied because the caller's
    // views may end before the lane runs them.
    if (auto built = commands::build_command_arguments(**spec, args); !built)
        return vorn::fail(std::move(built.error()));
    input::Commands commands;
    commands.calls.emplace_back(std::string((*spec)->id), std::vector<std::string>(args.begin(), args.end()));
    push_input(std::move(commands));
    return {};
}

vorn::Status LokView::select_review_range(const client::DocHandle& bound,
                                          std::vector<client::CommandCall> calls) {
    auto checked = commands::collect_commands(calls);
    if (!checked) return vorn::fail(std::move(checked.error()));
    push_input(input::Commands{bound, std::move(*checked)});
    return {};
}

void LokView::insert_text(std::optional<Utf16Range> range, std::string_view text) {
    auto [composed, start] = compose(marked_text, range, text);
    // Held until the function returns, so the text and its end run as a pair with one revision
    // read after both.
    LaneInbox::Together together(*inbox_);
    push_input(input::Text{std::move(composed), false});
    push_input(input::Text{"", true});
    marked_text.reset();
}

// `selected` counts UTF-16 units within `text`, while the kept selection counts from the start of
// the whole composition. With "ni" marked, replacing {1, 2} by "你" with {0, 1} selected gives
// "n你", start 1 and selection {1, 2}. Without `selected`, the caret goes after the new text.
void LokView::replace_and_mark_text(std::optional<Utf16Range> range, std::string_view text,
                                    std::optional<Utf16Range> selected) {
    using vorn_widgets::forms::text::utf8_to_utf16;
    auto [composed, start] = compose(marked_text, range, text);
    LaneInbox::Together together(*inbox_);
    push_input(input::Text{composed, false});
    // An emptied composition is closed in the engine as well, and no marked text remains.
    if (composed.empty()) {
        push_input(input::Text{"", true});
        marked_text.reset();
        return;
    }
    const std::size_t length = utf8_to_utf16(composed, composed.size());
    Utf16Range chosen = selected ? Utf16Range{start + selected->start, start + selected->end}
                                 : Utf16Range{start + utf8_to_utf16(text, text.size()),
                                              start + utf8_to_utf16(text, text.size())};
    // A selection reaching past the composition is cut to its length in UTF-16 units, not bytes.
    chosen = {std::min(chosen.start, length), std::min(chosen.end, length)};
    marked_text = MarkedText{std::move(composed), chosen};
}

const std::string* LokView::command_state(std::string_view command) const {
    // The returned pointer points into the map and is good only while that entry stays.
    auto it = command_states.find(std::string(command));
    return it == command_states.end() ? nullptr : &it->second;
}

void LokView::pump() {
    // Hides the member `sent`; here it is the time from which the batch's wait is measured.
    std::chrono::steady_clock::time_point sent;
    auto batch = outbox_->take_all(&sent);
    if (batch.empty()) return;
    // How long the results waited for the UI thread.
    logging::trace(
        kViewTarget, "lok: {} lane results taken {} us after they came", batch.size(),
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent)
            .count());
    apply_lane_results(std::move(batch));
}

void LokView::apply_lane_results(std::vector<LaneResult> batch) {
    bool inputs = false;
    {
        // The tiles asked for again on the way go to the lane together.
        LaneInbox::Gathering gathering(*inbox_);
        for (auto& result : batch) {
            if (auto* in = std::get_if<InputResult>(&result)) {
                apply_input_result(*in);
                inputs = true;
            } else {
                apply_tile_result(std::move(std::get<TileResult>(result)));
            }
        }
    }
    // One signal per batch, however many inputs it held; ten tiles and one input give one
    // view_changed. Tiles alone give only the repaint.
    if (inputs) Q_EMIT view_changed();
    Q_EMIT repaint_requested();
}

void LokView::apply_input_result(const InputResult& result) {
    // Failed inputs advance the counters too, so they still catch up with inputs_queued.
    inputs_applied = result.number;
    const auto& outcome = result.outcome;
    if (result.editing) {
        edits_applied += 1;
        clock.edit_applied(outcome.revision);
    }
    // The revision only rises: an unread one changes nothing, and 5 arriving after 6 leaves 6.
    if (outcome.revision && *outcome.revision > revision) revision = *outcome.revision;
    if (const auto* failed = std::get_if<InputOutcome::Failed>(&outcome.result)) {
        logging::error(kViewTarget, "lok: input failed ({})", vorn::kind_name(failed->error.kind));
        Q_EMIT view_notice(failed->error.message);
    } else if (const auto* copied = std::get_if<InputOutcome::Copied>(&outcome.result)) {
        copied_text = copied->text;
    }
}

void LokView::engine_stopped(const vorn::Error& error) {
    Q_EMIT view_notice(fmt::format("the document engine stopped: {}", error.message));
}

}  // namespace vorn_lok::view
