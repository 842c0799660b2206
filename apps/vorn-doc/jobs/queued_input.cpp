/*
 * Postpones work on a tab by parking a callback in the office's shared input_waits list. One
 * function parks it only while the view lags behind its input, the other without a check.
 */
#include "vorn-doc/jobs/queued_input.hpp"

#include <utility>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::jobs {

bool wait_for_queued_input(vorn_office::OfficeHost& host, std::uint64_t tab_id,
                           std::function<void(vorn_office::OfficeHost&)> again) {
    vorn_office::OfficeState& state = host.office();
    const vorn_office::DocumentTab* tab = vorn_office::find_tab(state, tab_id);
    // A missing tab or one without a view gives false too, so false does not prove that the tab
    // exists.
    if (!tab || !tab->view || tab->view->inputs_applied >= tab->view->inputs_queued) return false;
    vorn_platform::logging::info("vorn_office", "{}: tab {} waits for queued input", host.app_id(), tab_id);
    state.input_waits.push_back({tab_id, std::move(again)});
    return true;
}

void when_tab_ready(vorn_office::OfficeHost& host, std::uint64_t tab_id,
                    std::function<void(vorn_office::OfficeHost&)> action) {
    // The office layer releases a tab's waits at its view's first report with nothing queued.
    host.office().input_waits.push_back({tab_id, std::move(action)});
}

}  // namespace vorn_doc::jobs
