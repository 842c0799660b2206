// The Storage section: how much the app's log and recovery copies take, clearing them after a confirmation
// (the recovery copies only at the next start, before anything opens) and the two recovery limits.
#include "vorn-ui/settings/storage_section.hpp"

#include <QVBoxLayout>

#include <charconv>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/settings/section.hpp"

namespace vorn_ui::settings::storage {

namespace {
constexpr std::string_view kStorageSectionTarget = "vorn_ui::settings::storage";
}

// The static is built on the first call and then shared by all views in the process, so a choice
// still being saved in one window also shows in another.
Limiting& limiting() {
    static Limiting* l = new Limiting;  // outlives every window; never destroyed before quit's jobs end
    return *l;
}

// Both limits go out under one key, so changing one rewrites the other with the value passed in.
// The save's number and the shared counter travel with the value to the writer.
vorn::Result<bool> save_recovery_limits(vorn::AppKind app, RecoveryLimits limits,
                                        const window::Ticket& counter, std::uint64_t ticket) {
    auto path = vorn_platform::settings::app_settings_path(app);
    if (!path) return vorn::fail(path.error());
    vorn_platform::settings::Json value = {{"keep", limits.keep}, {"megabytes", limits.megabytes}};
    return vorn_platform::settings::settings_writer(*path, "recovery", value,
                                                    vorn_platform::settings::SaveTicket{*counter, ticket});
}

// Works on a copy and leaves the other limit alone. It shares its signature with space_change, so
// the section's table can hold either as a plain function pointer.
RecoveryLimits keep_change(RecoveryLimits limits, std::uint64_t keep) {
    limits.keep = keep;
    return limits;
}

RecoveryLimits space_change(RecoveryLimits limits, std::uint64_t megabytes) {
    limits.megabytes = megabytes;
    return limits;
}

// Reads a whole text as an unsigned number. One leading plus is removed because from_chars does
// not take it, so "+20" gives 20, while "", "+", "++20" and "-5" give nothing.
std::optional<std::uint64_t> option_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check refuses trailing text: "20x" parses as 20 but stops at the x. A number too
    // large for 64 bits fails through the error code.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// Rounds up so that a few bytes never show as 0: 1 gives 1, 1024 gives 1 and 1025 gives 2. Adding
// after the division avoids the overflow that adding 1023 first would cause near the top of the
// range.
std::uint64_t kib_rounded_up(std::uint64_t bytes) { return bytes / 1024 + (bytes % 1024 ? 1 : 0); }

}  // namespace vorn_ui::settings::storage

namespace vorn_ui::settings::window {

namespace {

using vorn_widgets::feedback::Banner;
using vorn_widgets::feedback::MessageKind;
namespace st = vorn_ui::settings::storage;
namespace pstore = vorn_platform::storage;

QString title_of(StorageKind kind) {
    return tx(kind == StorageKind::Recovery ? "settings.storage.recovery" : "settings.storage.log");
}

std::string kind_name(StorageKind kind) { return std::string(pstore::display_name(kind)); }

// Carries the worker's results back to the view. Usage and limits hold their errors separately, so
// one can fail while the other is still shown.
struct Measured {
    Loaded<std::vector<StorageUsage>> storage;
    vorn::Result<RecoveryLimits> limits;
};

// Runs on the pool and touches no view; refresh_storage hands the result over.
Measured measure(vorn::AppKind app) {
    Measured out{{}, RecoveryLimits{}};
    if (auto usage = pstore::storage_usage(app); !usage) {
        out.storage = Unreadable{usage.error().message};
    } else {
        std::vector<StorageUsage> rows;
        for (auto [kind, size] : *usage) {
            auto pending = pstore::clear_pending(app, kind);
            if (!pending) {
                // One unreadable pending state replaces the whole list by its error, so a partial
                // list is never shown.
                out.storage = Unreadable{pending.error().message};
                break;
            }
            rows.push_back({size, kind, *pending});
        }
        // The empty state means the loop recorded no error. Without this test the rows collected
        // before a failure would overwrite it.
        if (std::holds_alternative<std::monostate>(out.storage)) out.storage = std::move(rows);
    }
    out.limits = pstore::read_recovery_limits(app);
    return out;
}

}  // namespace

// Measures on the pool, then updates the view and renders it in the follow-up. Until that runs,
// the view keeps its old values.
void SettingsView::refresh_storage() {
    vorn_qt::spawn(vorn_qt::general_pool(), [app = app] { return measure(app); })
        .then(
            this,
            [](SettingsView* view, Measured m) {
                view->storage = std::move(m.storage);
                // An unsaved choice wins over the file. If the user picked 50 and the file still
                // says 20, a refresh during the save must not jump back to 20.
                if (auto& pending = st::limiting().pending)
                    view->limits = *pending;
                else if (m.limits)
                    view->limits = *m.limits;
                else
                    view->limits = Unreadable{m.limits.error().message};
                view->render();
            },
            [] {});
}

void SettingsView::set_recovery_limit(RecoveryLimits (*change)(RecoveryLimits, std::uint64_t),
                                      std::uint64_t value) {
    // Without loaded limits nothing is saved, because the write needs both values and the other
    // one would be unknown.
    auto* shown = std::get_if<RecoveryLimits>(&limits);
    if (!shown) return;
    const RecoveryLimits next = change(*shown, value);
    limits = next;
    st::Limiting& l = st::limiting();
    l.pending = next;
    // Each change takes the next number, which lets the follow-up below tell whether a later
    // change has been made since.
    const std::uint64_t number = ++*l.ticket;
    QPointer<SettingsView> self(this);
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [app = app, next, counter = l.ticket, number] {
                       return st::save_recovery_limits(app, next, counter, number);
                   })
        .then(
            // The process-wide part applies whether or not the window is still there.
            &l,
            [self, number](st::Limiting* lim, vorn::Result<bool> saved) {
                // If 20 and then 50 are picked with numbers 1 and 2, the end of save 1 finds the
                // counter at 2 and returns, leaving 50 pending. Only the newest save decides the
                // error and the pending value.
                if (lim->ticket->load() != number) return;
                if (saved) {
                    lim->save_failed.reset();
                    lim->pending.reset();
                } else {
                    // The pending value stays after a failure, so the view goes on showing the
                    // user's choice beside the error.
                    lim->save_failed = tx("settings.storage.failed", {{"error", saved.error().message}});
                }
                // The view may be gone by now, in which case the QPointer is null. The refresh
                // comes after the pending value is settled, so it reads the file after a
                // successful save.
                if (self) self->refresh_storage();
            },
            [] {});
    // Shows the new choice at once, before the save has ended.
    render();
}

// Only records the question; deletion starts from the dialog's confirm callback.
void SettingsView::ask_clear(StorageKind kind) {
    clear_asked = kind;
    render();
}

void SettingsView::dismiss_clear() {
    clear_asked.reset();
    if (vorn_widgets::overlays::ConfirmDialog* d = clear_dialog_) {
        // The member is emptied before closing, so if closing calls back into dismiss_clear, the
        // second pass finds no dialog. The deletion is deferred because this can run inside the
        // dialog's own callback.
        clear_dialog_ = nullptr;
        if (!d->closed()) d->close_dialog();
        d->deleteLater();
    }
    render();
}

void SettingsView::storage_section_clear(StorageKind kind) {
    vorn_qt::spawn(vorn_qt::general_pool(), [app = app, kind] { return pstore::clear_storage(app, kind); })
        .then(
            this,
            [](SettingsView* view, vorn::Status done) {
                if (done)
                    view->storage_failed.reset();
                else
                    view->storage_failed = tx("settings.storage.failed", {{"error", done.error().message}});
                // The sizes are measured again after a failure too. The render that follows shows
                // the message now, as the refresh renders only when its measuring ends.
                view->refresh_storage();
                view->render();
            },
            [] {});
}

void SettingsView::show_clear_dialog() {
    // Keeps it to one dialog at a time and makes repeated calls harmless.
    if (clear_dialog_ || !clear_asked) return;
    const StorageKind kind = *clear_asked;
    const std::string what = title_of(kind).toStdString();
    auto* d = new vorn_widgets::overlays::ConfirmDialog(
        "storage-ask", tx("settings.storage.ask_title", {{"what", what}}),
        tx(kind == StorageKind::Recovery ? "settings.storage.ask_later" : "settings.storage.ask_now",
           {{"what", what}}),
        [this] { dismiss_clear(); }, this);
    d->set_confirm_label(tx("settings.storage.delete"));
    d->set_danger(true);
    // The kind is captured by value because dismiss_clear empties clear_asked.
    d->set_on_confirm([this, kind] { storage_section_clear(kind); });
    clear_dialog_ = d;
    d->open();
}

// Builds the section anew from the view's current state. Before the first measurement neither an
// error nor rows exist, so that part stays empty. The section is returned without a parent.
QWidget* SettingsView::storage_section() {
    using vorn_widgets::settings::section::SettingsRow;
    auto* section = new vorn_widgets::settings::section::SettingsSection(tx("settings.storage"));
    auto notice = [&](std::string_view id, const QString& text) {
        section->row(new Banner(id, text, MessageKind::Danger));
    };
    if (const auto* failed = std::get_if<Unreadable>(&storage)) {
        notice("storage-unread", QString::fromStdString(failed->error));
    } else if (const auto* rows = std::get_if<std::vector<StorageUsage>>(&storage)) {
        for (const auto& row : *rows) {
            QWidget* control;
            // A clear already waiting for the next start shows a label in place of the button, so
            // it cannot be asked for twice.
            if (row.clear_pending) {
                control = new vorn_widgets::primitives::ToneLabel(
                    tx("settings.storage.next_start"), &vorn_widgets::theme::Palette::fg_muted, 12);
                vorn_qt::ids::set_id(control, "storage-waiting-" + kind_name(row.kind));
            } else {
                auto* clear = new vorn_widgets::buttons::Button(
                    "storage-clear-" + kind_name(row.kind),
                    tx(row.kind == StorageKind::Recovery ? "settings.storage.clear_later"
                                                         : "settings.storage.clear"));
                clear->set_variant(vorn_widgets::buttons::ButtonVariant::Outlined);
                clear->set_disabled(row.size == 0);
                // The kind is copied because the row belongs to a list that the next refresh
                // replaces.
                connect(clear, &vorn_widgets::buttons::Button::clicked, this,
                        [this, kind = row.kind] { ask_clear(kind); });
                control = clear;
            }
            const std::string size = std::to_string(st::kib_rounded_up(row.size));
            section->row(
                new SettingsRow(title_of(row.kind), tx("settings.storage.size", {{"size", size}}), control));
        }
    }
    if (const auto* failed = std::get_if<Unreadable>(&limits)) {
        notice("storage-limits", QString::fromStdString(failed->error));
    } else if (const auto* shown = std::get_if<RecoveryLimits>(&limits)) {
        struct Limit {
            const char* label;
            const char* id;
            std::uint64_t value;
            std::array<const char*, 3> options;
            RecoveryLimits (*change)(RecoveryLimits, std::uint64_t);
        };
        const Limit all[] = {
            {"settings.storage.keep", "storage-keep", shown->keep, {"10", "20", "50"}, st::keep_change},
            {"settings.storage.space",
             "storage-space",
             shown->megabytes,
             {"32", "64", "256"},
             st::space_change},
        };
        for (const auto& limit : all) {
            auto* control = new vorn_widgets::buttons::SegmentedControl(limit.id);
            for (const char* o : limit.options) control->add_segment(QLatin1String(o), QLatin1String(o));
            // Segments are identified by their text, so the number 20 has to become "20" to match
            // one.
            control->set_selected(QString::number(limit.value));
            fit_segments(control);
            connect(control, &vorn_widgets::buttons::SegmentedControl::changed, this,
                    [this, id = limit.id, change = limit.change](const QString& value) {
                        const std::string text = value.toStdString();
                        auto number = st::option_number(text);
                        if (!number) {
                            vorn_platform::logging::error(st::kStorageSectionTarget, "settings: {} offered {}", id, text);
                            return;
                        }
                        set_recovery_limit(change, *number);
                    });
            section->row(new SettingsRow(tx(limit.label), std::nullopt, control));
        }
    }
    // A failed limit save is shared by the process and appears in each view that renders, while a
    // failed clear belongs to this view.
    if (const auto& failed = st::limiting().save_failed) notice("storage-unsaved", *failed);
    if (storage_failed) notice("storage-failed", *storage_failed);
    return section;
}

}  // namespace vorn_ui::settings::window
