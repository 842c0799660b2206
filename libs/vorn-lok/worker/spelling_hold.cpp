#include "vorn-lok/worker/spelling_hold.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include <algorithm>
#include <unordered_map>

#include "vorn-lok/worker/docs.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

// The view's own switch, as a view setting at load.
nlohmann::json spelling_off() {
    return nlohmann::json{{".uno:SpellOnline", {{"type", "boolean"}, {"value", false}}}};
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
    return spelling_off();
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
        // Given back as the view's command: the engine then checks the whole document at once, where the
        // view setting alone would wait for the first edit to start the check, holding that key back.
        auto on = with_document(it->first, [](const ffi::Document& doc) {
            return ffi::post_uno_command(doc, ".uno:SpellOnline",
                                         R"({"SpellOnline":{"type":"boolean","value":true}})", false);
        });
        if (!on) log::warn(kTarget, "lok-worker: the spelling stays off: {}", on.error().message);
        it = held().erase(it);
    }
    return next;
}

}  // namespace vorn_lok::worker
