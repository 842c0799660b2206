/*
 * Moves the opened recovery store into the office state, or records why there is none, and then
 * starts both timers either way.
 */
#include "vorn-office/recovery/setup.hpp"

#include "vorn-office/autosave/autosave.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/recovery/store.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

void setup_recovery(OfficeHost& host, std::function<bool()> autosave_enabled) {
    OfficeState& state = host.office();
    auto store = open_recovery_store(host.app_kind());
    if (store) {
        state.recovery = std::move(*store);
    } else {
        vorn_platform::logging::error("vorn_office::recover", "recovery: off for this run: {}",
                                      store.error().message);
        // On this path `state.recovery` is not assigned; the tab slot functions test it and leave
        // the index alone when it is empty.
        state.recovery_off_notice = store.error().message;
    }
    start_recovery_timer(host);
    autosave::start_autosave_timer(host, std::move(autosave_enabled));
}

}  // namespace vorn_office::recover
