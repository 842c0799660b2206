#include "vorn-lok/worker/reads_view.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vorn-lok/events/parse.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/worker/resumable.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

constexpr auto kAnswer = 2s;
// The engine sends a moved cursor in the same flush as the command's result, right after it; a cursor
// that did not move sends nothing, so this wait ends a jump to where the cursor already is.
constexpr auto kCursorGrace = 50ms;

// What the engine tells the reads view, written from its threads.
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<TwipRect> cursor;
    std::uint64_t cursor_moves = 0;
    std::vector<std::string> results;  // command names, in arrival order
    std::uint64_t searches = 0;        // answered searches, found or not
    std::vector<TwipRect> hits;        // of the last search
};

void heard(int type, const char* payload, void* data) {
    auto* h = static_cast<Heard*>(data);
    std::string_view text = payload ? payload : "";
    std::vector<std::string> unused;
    std::lock_guard guard(h->lock);
    switch (type) {
        case LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR:
            if (auto rect = events::parse::read_payload_rect("cursor", text, unused)) {
                h->cursor = rect;
                ++h->cursor_moves;
            }
            break;
        case LOK_CALLBACK_UNO_COMMAND_RESULT:
            if (auto result = events::parse::read_command_result(text)) h->results.push_back(result->command);
            break;
        case LOK_CALLBACK_SEARCH_RESULT_SELECTION: {
            auto hits = events::parse::read_search_hits(text);
            h->hits = hits ? std::move(*hits) : std::vector<TwipRect>{};
            ++h->searches;
            break;
        }
        case LOK_CALLBACK_SEARCH_NOT_FOUND:
            h->hits.clear();
            ++h->searches;
            break;
        default:
            return;
    }
    h->changed.notify_all();
}

Json string_argument(std::string_view value) { return {{"type", "string"}, {"value", std::string(value)}}; }

// A whole paragraph of this text, for the engine's regular expressions.
std::string paragraph_pattern(std::string_view text) {
    std::string out = "^";
    for (char c : text) {
        if (c == ' ') {
            out += "\\s";
            continue;
        }
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out + "$";
}

class EngineReadsView final : public ReadsView {
  public:
    EngineReadsView(const ffi::Document& doc, int view, std::optional<TwipRect> cursor)
        : doc_(doc), view_(view), heard_(std::make_unique<Heard>()) {
        heard_->cursor = cursor;
        ffi::register_document_callback(doc_, heard, heard_.get());
    }
    int view() const { return view_; }
    // The engine may still call with the callback's data after the view is gone, so the caller keeps it.
    std::unique_ptr<Heard> close() {
        ffi::select_view(doc_, view_);
        ffi::register_document_callback(doc_, nullptr, nullptr);
        ffi::destroy_view(doc_, view_);
        return std::move(heard_);
    }

    std::optional<TwipRect> jump_to_mark(std::string_view mark) override {
        Json args = {{"Bookmark", string_argument(mark)}};
        Jumped jumped = jump(args.dump());
        if (jumped.answered && !jumped.cursor) {
            // A jump to where the cursor stands already moves nothing, after an edit moved that place too:
            // from the document's start (or its end, when the cursor is at the start) it moves.
            if (!move_cursor(".uno:GoToStartOfDoc")) move_cursor(".uno:GoToEndOfDoc");
            jumped = jump(args.dump());
        }
        if (!jumped.answered) log::warn(kReadsTarget, "lok-worker: no answer to a jump to {}", mark);
        return jumped.cursor;
    }

    std::optional<TwipRect> find_paragraph(std::string_view text) override {
        std::unique_lock guard(heard_->lock);
        std::uint64_t searches = heard_->searches;
        std::uint64_t moves = heard_->cursor_moves;
        guard.unlock();
        Json args = {{"SearchItem.SearchString", string_argument(paragraph_pattern(text))},
                     {"SearchItem.Backward", {{"type", "boolean"}, {"value", false}}},
                     {"SearchItem.AlgorithmType", {{"type", "short"}, {"value", 1}}},
                     {"SearchItem.Command", {{"type", "long"}, {"value", 0}}}};
        if (!ffi::post_uno_command(doc_, ".uno:ExecuteSearch", args.dump(), false)) return std::nullopt;
        guard.lock();
        if (!wait_until(guard, heard_->changed, Clock::now() + kAnswer,
                        [&] { return heard_->searches != searches; }) ||
            heard_->hits.empty())
            return std::nullopt;
        // The found text's selection moves the cursor after it: taken here, so the next jump does not take
        // it for its own.
        wait_until(guard, heard_->changed, Clock::now() + kCursorGrace,
                   [&] { return heard_->cursor_moves != moves; });
        return heard_->hits.front();
    }

  private:
    struct Jumped {
        bool answered = false;
        std::optional<TwipRect> cursor;  // where the jump moved the cursor
    };

    Jumped jump(const std::string& args) {
        std::unique_lock guard(heard_->lock);
        std::uint64_t moves = heard_->cursor_moves;
        std::size_t results = heard_->results.size();
        guard.unlock();
        if (!ffi::post_uno_command(doc_, ".uno:JumpToMark", args, true)) return {};
        guard.lock();
        // The jump's result says nothing (25.2 reports every jump as failed, moved or not); it only marks the
        // flush.
        bool answered = wait_until(guard, heard_->changed, Clock::now() + kAnswer, [&] {
            for (std::size_t i = results; i < heard_->results.size(); ++i)
                if (heard_->results[i] == ".uno:JumpToMark") return true;
            return false;
        });
        if (!answered) return {};
        return {true, moved_cursor(guard, moves)};
    }

    // The cursor's place when it moves from where `moves` counted it within the grace.
    std::optional<TwipRect> moved_cursor(std::unique_lock<std::mutex>& guard, std::uint64_t moves) {
        wait_until(guard, heard_->changed, Clock::now() + kCursorGrace,
                   [&] { return heard_->cursor_moves != moves; });
        if (heard_->cursor_moves == moves) return std::nullopt;
        return heard_->cursor;
    }

    // Whether the command moved the cursor.
    bool move_cursor(std::string_view command) {
        std::unique_lock guard(heard_->lock);
        std::uint64_t moves = heard_->cursor_moves;
        guard.unlock();
        if (!ffi::post_uno_command(doc_, command, std::nullopt, false)) return false;
        guard.lock();
        return moved_cursor(guard, moves).has_value();
    }

    ffi::Document doc_;
    int view_;
    std::unique_ptr<Heard> heard_;
};

struct Views {
    std::map<std::uint64_t, std::unique_ptr<EngineReadsView>> open;
    std::vector<std::unique_ptr<Heard>> closed;
};

// Only touched under "the docs lock".
Views& views() {
    static Views v;
    return v;
}

}  // namespace

ReadsView& select_reads_view(std::uint64_t id, const ffi::Document& doc) {
    auto& open = views().open;
    if (auto it = open.find(id); it != open.end()) {
        ffi::select_view(doc, it->second->view());
        return *it->second;
    }
    // The new view starts at the user's cursor.
    std::optional<TwipRect> cursor;
    events::event_store().with_entry(id, [&](events::DocEntry& e) { cursor = e.state.cursor; });
    int view = ffi::create_view(doc);
    ffi::select_view(doc, view);
    log::info(kReadsTarget, "lok-worker: reads view {} opened", view);
    auto made = std::make_unique<EngineReadsView>(doc, view, cursor);
    return *open.emplace(id, std::move(made)).first->second;
}

void close_reads_view(std::uint64_t id, const ffi::Document& doc) {
    auto& v = views();
    auto it = v.open.find(id);
    if (it == v.open.end()) return;
    v.closed.push_back(it->second->close());
    v.open.erase(it);
    ffi::set_view(doc);
}

void close_all_reads_views(const DocTable& docs) {
    for (const auto& [id, doc] : docs) close_reads_view(id, doc);
}

}  // namespace vorn_lok::worker
