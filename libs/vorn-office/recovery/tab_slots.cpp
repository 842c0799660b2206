#include "vorn-office/recovery/tab_slots.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "vorn-base/contract.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/recovery/index.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;

std::string recovery_format(std::string_view display_name) {
    auto dot = display_name.rfind('.');
    if (dot == std::string_view::npos) return "docx";
    std::string ext(display_name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return known_format(ext) ? ext : "docx";
}

void register_open_tab(OfficeHost& host, std::uint64_t tab_id, const fs::path& opened, bool sealed) {
    OfficeState& state = host.office();
    DocumentTab* tab = find_tab(state, tab_id);
    if (!tab) vorn::contract_stop("just opened");
    if (!state.recovery) return;
    RecoveryStore& store = *state.recovery;
    RecoverySlot& slot = store.open_tabs[tab_id];
    slot = RecoverySlot{};
    slot.entry = Kept{fmt::format("{}-{}", ::getpid(), tab_id), tab->display_name,
                      recovery_format(tab->display_name), sealed, false};
    save_recovery_index(host);

    auto record = std::find_if(store.reopen_records.begin(), store.reopen_records.end(),
                               [&](const ReopenRecord& r) { return r.copy == opened; });
    if (record == store.reopen_records.end()) return;
    ReopenRecord claimed = std::move(*record);
    store.reopen_records.erase(record);
    // The crashed copy's points go on in its old slot.
    slot.entry = Kept{claimed.entry.slot, claimed.entry.name, claimed.entry.format,
                      slot.entry.sealed || claimed.entry.sealed, false};
    store.last_point_time = std::max(store.last_point_time.value_or(PointTime::min()), claimed.time);
    save_recovery_index(host);
    tab->session.note_edit();
    show_office_toast(
        host,
        office_text("office.recovery.back", {{"name", claimed.entry.name}, {"at", time_text(claimed.time)}}),
        ToastKind::Warning);
}

void follow_saved_name(OfficeHost& host, std::uint64_t tab_id) {
    OfficeState& state = host.office();
    const DocumentTab* tab = find_tab(state, tab_id);
    if (!tab || !state.recovery) return;
    auto found = state.recovery->open_tabs.find(tab_id);
    if (found == state.recovery->open_tabs.end()) return;
    RecoverySlot& slot = found->second;
    const std::string format = recovery_format(tab->display_name);
    if (slot.entry.name == tab->display_name && slot.entry.format == format) return;
    if (slot.entry.format != format) {
        if (auto removed = remove_points_folder(recovery_dir(*state.recovery, slot.entry.slot)); !removed)
            log::error("vorn_office::recover", "recovery: tab {} points stay: {}", tab_id,
                       removed.error().message);
        slot.last_point_revision.reset();
    }
    slot.entry.name = tab->display_name;
    slot.entry.format = format;
    save_recovery_index(host);
}

void forget_tab(OfficeHost& host, std::uint64_t tab_id) {
    auto& store = host.office().recovery;
    if (!store) return;
    auto slot = store->open_tabs.extract(tab_id);
    if (slot.empty()) return;
    if (auto removed = remove_points_folder(recovery_dir(*store, slot.mapped().entry.slot)); !removed)
        log::error("vorn_office::recover", "recovery: tab {} points stay: {}", tab_id,
                   removed.error().message);
    save_recovery_index(host);
}

}  // namespace vorn_office::recover
