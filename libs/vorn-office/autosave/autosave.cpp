/*
 * Each tick compares the tabs that could be saved in place now with the table the previous tick
 * left in the office state, and starts a save for those whose revision has not moved. The table is
 * then rebuilt from the current candidates, so it describes one tick back and nothing older. The
 * timer object drives the ticks and stops itself once the window is gone.
 */
#include "vorn-office/autosave/autosave.hpp"

#include <algorithm>
#include <cctype>
#include <variant>

#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::autosave {

namespace {
using vorn_files::session::SessionStatus;

// "odt" or "docx" in any ASCII case; an extension that is not UTF-8 never matches these.
bool autosaved_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (ext.empty()) return false;
    // extension() keeps the dot, so ".ODT" becomes "ODT" here and "odt" below.
    ext.erase(0, 1);
    // The parameter is unsigned because tolower on a negative char is undefined; bytes from 0x80
    // up pass unchanged.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return ext == "odt" || ext == "docx";
}
}  // namespace

std::vector<std::pair<std::uint64_t, std::uint64_t>> autosave_candidates(const OfficeState& state) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
    for (const DocumentTab& tab : state.tabs) {
        const auto& path = tab.session.path();
        if (!path || !autosaved_extension(*path) || tab.open_mode != OpenMode::Plain || tab.saving ||
            tab.sealed)
            continue;
        if (tab.session.status() != SessionStatus::Dirty) continue;
        // With input still queued the revision is about to move, so the tab is left out until the
        // engine has caught up.
        if (!tab.view || tab.view->inputs_applied < tab.view->inputs_queued) continue;
        found.emplace_back(tab.id, tab.view->revision);
    }
    return found;
}

void autosave_tick(OfficeHost& host, bool enabled) {
    OfficeState& state = host.office();
    if (!enabled || state.engine_stopped || !std::holds_alternative<std::monostate>(state.dialog)) {
        state.autosave_seen.clear();
        return;
    }
    auto candidates = autosave_candidates(state);
    std::vector<std::uint64_t> due;
    for (auto [id, revision] : candidates) {
        auto seen = state.autosave_seen.find(id);
        // Revision 7 on both ticks is due; 7 and then 8 only records 8, and the tab waits for
        // another tick.
        if (seen != state.autosave_seen.end() && seen->second == revision) due.push_back(id);
    }
    // Rebuilding the table also drops tabs that have closed or stopped being candidates.
    state.autosave_seen.clear();
    for (auto [id, revision] : candidates) state.autosave_seen.emplace(id, revision);
    for (std::uint64_t id : due) {
        vorn_platform::logging::info("vorn_office::autosave", "office: autosaving tab {}", id);
        save::save_tab(host, id, CloseScope::None);
    }
}

AutosaveTimer::AutosaveTimer(OfficeHost& host, std::function<bool()> enabled)
    : QObject(&host), host_(&host), enabled_(std::move(enabled)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto ticked = with_docs_window(host_, [this](OfficeHost& h) { autosave_tick(h, enabled_()); });
        if (!ticked) timer_.stop();
    });
    timer_.start(2000);
}

AutosaveTimer* start_autosave_timer(OfficeHost& host, std::function<bool()> enabled) {
    // The host is the timer's QObject parent and deletes it, so the caller does not own the
    // pointer.
    return new AutosaveTimer(host, std::move(enabled));
}

}  // namespace vorn_office::autosave
