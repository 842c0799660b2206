/*
 * Builds the danger banner from the recorded engine stop; text and button are fixed when the
 * widget is made, so a change of the state needs a new banner.
 */
#include "vorn-office/lok/stopped_banner.hpp"

#include <QPointer>

#include "vorn-office/lok/engine_stopped.hpp"
#include "vorn-office/recovery/points.hpp"

namespace vorn_office::lok {

QString stopped_text(const OfficeState& state) {
    if (!state.engine_stopped) return {};
    // Guards the double dereference on the next line, since the store and its point can each be
    // absent.
    const bool pointed = state.recovery && state.recovery->last_point_time;
    const std::string at = pointed ? recover::time_text(*state.recovery->last_point_time)
                                   : office_text("office.stopped.never").toStdString();
    return office_text("office.stopped", {{"why", *state.engine_stopped}, {"at", at}});
}

vorn_widgets::feedback::Banner* stopped_banner(OfficeHost& host, QWidget* parent) {
    const OfficeState& state = host.office();
    if (!state.engine_stopped) return nullptr;
    auto* banner = new vorn_widgets::feedback::Banner("office-stopped", stopped_text(state),
                                                      vorn_widgets::feedback::MessageKind::Danger, parent);
    if (!state.restart_asked) {
        // The button can be pressed after the host is gone; the weak pointer then turns the press
        // into nothing.
        QPointer<OfficeHost> weak(&host);
        banner->set_action(office_text("office.stopped.reopen"), [weak] {
            if (weak) reopen_after_engine_stop(*weak);
        });
    }
    return banner;
}

}  // namespace vorn_office::lok
