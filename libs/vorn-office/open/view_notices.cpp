#include "vorn-office/open/view_notices.hpp"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "vorn-office/find/finder.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/engine_stopped.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::open {

namespace log = vorn_platform::logging;
using vorn_files::session::SessionStatus;
using vorn_lok::view::LokView;

namespace {
constexpr std::string_view kNoticesTarget = "vorn_office::open";
// The view's own notice when its event watch found the worker gone.
constexpr std::string_view kStopped = "the document engine stopped: ";

bool queue_drained(const LokView& view) { return view.inputs_applied >= view.inputs_queued; }

// Each waiting action runs in a later turn of the UI loop, so one that closes or saves a tab never changes
// the tab list while a handler walks it.
void release_input_waits(OfficeHost& host, std::uint64_t tab_id) {
    auto& waits = host.office().input_waits;
    std::vector<TabWait> taken;
    auto kept = std::stable_partition(waits.begin(), waits.end(),
                                      [&](const TabWait& w) { return w.tab_id != tab_id; });
    std::move(kept, waits.end(), std::back_inserter(taken));
    waits.erase(kept, waits.end());
    QPointer<OfficeHost> weak(&host);
    for (auto& wait : taken) {
        QTimer::singleShot(0, &host, [weak, run = std::move(wait.run)] {
            auto back = with_docs_window(weak, [&](OfficeHost& h) { run(h); });
            if (!back) log_reentry_failure(back.error(), std::source_location::current());
        });
    }
}
}  // namespace

void poll_modified_status(OfficeHost& host, const LokView& view, ModifiedPoll& poll) {
    const std::string* state = view.command_state(".uno:ModifiedStatus");
    bool modified = state && *state == "true";
    std::uint64_t previous = std::exchange(poll.last_edits, view.edits_applied);
    if (auto* tab = find_tab(host.office(), poll.tab_id)) {
        if (modified) {
            // A new content change while the engine says modified is one more local edit; the same flag
            // again with nothing new is not.
            if (!tab->engine_modified || view.edits_applied != previous) tab->session.note_edit();
        } else if (tab->engine_modified) {
            tab->session.back_to_saved();
        }
        tab->engine_modified = modified;
        host.refresh_counts(*tab);
    }
    find::view_changed(host, poll.tab_id);
    if (queue_drained(view)) release_input_waits(host, poll.tab_id);
    host.redraw_soon();
}

void view_error(OfficeHost& host, std::uint64_t tab_id, const std::string& error) {
    if (!find_tab(host.office(), tab_id)) {
        log::info(kNoticesTarget, "office: tab {} failed after it closed", tab_id);
        return;
    }
    // The failure may be the worker's end: then the engine-stopped banner is the one notice of it, and
    // every later failure of the ended worker (a key typed before the reopen) is only logged.
    if (host.office().engine_stopped || error.starts_with(kStopped)) {
        log::info(kNoticesTarget, "office: tab {} failed with the engine stopped: {}", tab_id, error);
        lok::check_engine_stopped(host);
        return;
    }
    lok::check_engine_stopped(host, [error](OfficeHost& h) { show_engine_error_toast(h, error); });
}

void subscribe_view(OfficeHost& host, const DocumentTab& tab) {
    LokView* view = tab.view.get();
    auto poll = std::make_shared<ModifiedPoll>(ModifiedPoll{tab.id, view->edits_applied});
    QPointer<OfficeHost> weak(&host);
    QObject::connect(view, &LokView::view_changed, &host, [weak, view, poll] {
        if (weak) poll_modified_status(*weak, *view, *poll);
    });
    QObject::connect(view, &LokView::view_notice, &host, [weak, id = tab.id](const std::string& text) {
        if (weak) view_error(*weak, id, text);
    });
    QObject::connect(view, &LokView::repaint_requested, &host, [weak] {
        if (weak) weak->redraw_soon();
    });
}

}  // namespace vorn_office::open
