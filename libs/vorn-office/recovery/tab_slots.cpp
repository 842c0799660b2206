/*
 * Keeps the store's table of open tabs, and the index on disk, in step with the tabs from opening
 * through points and Save As to closing. register_open_tab makes the slot and has to run first:
 * note_point_file, follow_saved_name and forget_tab return quietly when the id has no slot or
 * recovery is off. Each change to the table ends in save_recovery_index.
 */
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

// Only the part after the last dot counts: "plan.v2.ODT" is looked up as "odt", and "notes", with
// no dot, is "docx" at once.
std::string recovery_format(std::string_view display_name) {
    auto dot = display_name.rfind('.');
    if (dot == std::string_view::npos) return "docx";
    std::string ext(display_name.substr(dot + 1));
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // bytes outside ASCII can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return known_format(ext) ? ext : "docx";
}

std::optional<KeptFile> kept_file(const DocumentTab& tab) {
    if (tab.sealed || !tab.session.path() || !tab.session.disk()) return std::nullopt;
    return KeptFile{*tab.session.path(), *tab.session.disk()};
}

void note_point_file(OfficeHost& host, std::uint64_t tab_id) {
    OfficeState& state = host.office();
    const DocumentTab* tab = find_tab(state, tab_id);
    if (!tab || !state.recovery) return;
    auto found = state.recovery->open_tabs.find(tab_id);
    if (found == state.recovery->open_tabs.end()) return;
    auto file = kept_file(*tab);
    // An unchanged file ends here, so a point costs an index write only when the file differs from
    // the one in the entry.
    if (found->second.entry.file == file) return;
    found->second.entry.file = std::move(file);
    save_recovery_index(host);
}

void register_open_tab(OfficeHost& host, std::uint64_t tab_id, const fs::path& opened, bool sealed) {
    OfficeState& state = host.office();
    DocumentTab* tab = find_tab(state, tab_id);
    // Checked before the store, so a caller that passes an id without a tab is stopped even when
    // recovery is off.
    if (!tab) vorn::contract_stop("just opened");
    if (!state.recovery) return;
    RecoveryStore& store = *state.recovery;
    // The reference is used again after the index is saved below; map references stay valid while
    // other tabs come and go.
    RecoverySlot& slot = store.open_tabs[tab_id];
    slot = RecoverySlot{};
    // Process 4242 and tab 7 give the slot "4242-7"; the process id tells it apart from the slots
    // of another process.
    slot.entry = Kept{fmt::format("{}-{}", ::getpid(), tab_id),
                      tab->display_name,
                      recovery_format(tab->display_name),
                      sealed,
                      false,
                      kept_file(*tab)};
    save_recovery_index(host);

    auto record = std::find_if(store.reopen_records.begin(), store.reopen_records.end(),
                               [&](const ReopenRecord& r) { return r.copy == opened; });
    if (record == store.reopen_records.end()) return;
    // Moved out first, since the erase destroys the record. The entry built next takes the old
    // slot, name and format, is sealed if either entry was, and keeps the file set above.
    ReopenRecord claimed = std::move(*record);
    store.reopen_records.erase(record);
    // The crashed copy's points go on in its old slot.
    slot.entry = Kept{claimed.entry.slot,
                      claimed.entry.name,
                      claimed.entry.format,
                      slot.entry.sealed || claimed.entry.sealed,
                      false,
                      slot.entry.file};
    // The later time wins; with no point yet in this run, the minimum stands in and the claimed
    // time is taken.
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
    auto file = kept_file(*tab);
    // Paths only: the stamp stored below is emptied, so comparing whole files would find a
    // difference on every later call and write the index again.
    auto path_of = [](const std::optional<KeptFile>& f) { return f ? std::optional(f->path) : std::nullopt; };
    if (slot.entry.name == tab->display_name && slot.entry.format == format &&
        path_of(slot.entry.file) == path_of(file))
        return;
    if (slot.entry.format != format) {
        if (auto removed = remove_points_folder(recovery_dir(*state.recovery, slot.entry.slot)); !removed)
            log::error("vorn_office::recover", "recovery: tab {} points stay: {}", tab_id,
                       removed.error().message);
        // Without the reset the tab would still count as having a point at that revision, although
        // its points belonged to the old format.
        slot.last_point_revision.reset();
    }
    slot.entry.name = tab->display_name;
    slot.entry.format = format;
    // The points that stay predate the file just written, which holds more than they do: a stamp without
    // the file's identity matches no file, so a copy restored from them asks before it replaces it.
    if (file) file->disk = {};
    slot.entry.file = std::move(file);
    save_recovery_index(host);
}

void forget_tab(OfficeHost& host, std::uint64_t tab_id) {
    auto& store = host.office().recovery;
    if (!store) return;
    // extract takes the slot out of the table but keeps its node alive, so the slot name is still
    // at hand for finding the folder. A failed removal is logged and the index is saved all the
    // same.
    auto slot = store->open_tabs.extract(tab_id);
    if (slot.empty()) return;
    if (auto removed = remove_points_folder(recovery_dir(*store, slot.mapped().entry.slot)); !removed)
        log::error("vorn_office::recover", "recovery: tab {} points stay: {}", tab_id,
                   removed.error().message);
    save_recovery_index(host);
}

}  // namespace vorn_office::recover
