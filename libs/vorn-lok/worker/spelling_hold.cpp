#include "vorn-lok/worker/spelling_hold.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include <algorithm>
#include <unordered_map>

#include "vorn-lok/worker/docs.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

// The view's own switch: it leaves the office's spelling setting alone.
nlohmann::json spelling_setting(bool on) {
    return nlohmann::json{{".uno:SpellOnline", {{"type", "boolean"}, {"value", on}}}};
}

struct Held {
    Clock::time_point due;
    bool painted = false;
};

std::unordered_map<std::uint64_t, Held>& held() {
    static std::unordered_map<std::uint64_t, Held> documents;
    return documents;
}

}  // namespace

nlohmann::json hold_spelling(std::uint64_t id, const ffi::Document& doc, Clock::time_point now) {
    if (ffi::document_type(doc) != LOK_DOCTYPE_TEXT) return nlohmann::json::object();
    held()[id] = Held{now + kSpellingAfterLoad};
    return spelling_setting(false);
}

void note_tile_painted(std::uint64_t id, Clock::time_point now) {
    auto it = held().find(id);
    if (it == held().end() || it->second.painted) return;
    it->second.painted = true;
    it->second.due = std::min(it->second.due, now + kSpellingAfterTile);
}

void forget_held_spelling(std::uint64_t id) { held().erase(id); }

std::optional<Clock::time_point> release_due_spelling(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    for (auto it = held().begin(); it != held().end();) {
        if (it->second.due > now) {
            next = next ? std::min(*next, it->second.due) : it->second.due;
            ++it;
            continue;
        }
        auto on = with_document(it->first, [](const ffi::Document& doc) {
            return ffi::initialize_for_rendering_with(doc, spelling_setting(true).dump());
        });
        if (!on) log::warn(kTarget, "lok-worker: the spelling stays off: {}", on.error().message);
        it = held().erase(it);
    }
    return next;
}

}  // namespace vorn_lok::worker
