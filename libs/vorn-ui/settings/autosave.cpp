/*
 * Keeps one process-wide Autosave object in step with the "autosave" key of the app's settings
 * file. load_autosave has to come first, since the other functions stop the program without a
 * state. A toggle changes the memory state and emits changed at once; the file follows later on
 * the store's writer, and the outcome comes back to the UI thread as a notice set or cleared. The
 * revision counter ties each queued write to the toggle that asked for it.
 */
#include "vorn-ui/settings/autosave.hpp"

#include <memory>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/mod.hpp"

using vorn_platform::settings::Json;

namespace vorn_ui::settings::autosave {

namespace {

constexpr std::string_view kAutosaveTarget = "vorn_ui::settings::autosave";

std::unique_ptr<Autosave>& the_autosave() {
    static std::unique_ptr<Autosave> a;
    return a;
}

vorn::Result<bool> read_autosave(vorn::AppKind app, std::optional<std::filesystem::path>& path_out) {
    auto path = vorn_platform::settings::app_settings_path(app);
    if (!path) return vorn::fail(path.error());
    // Handed out before the file is read, so that an unreadable file still leaves a path and a
    // later toggle can try to save there.
    path_out = *path;
    auto object = vorn_platform::settings::read_settings_object(*path);
    if (!object) return vorn::fail(object.error());
    auto it = object->find("autosave");
    // A missing key is the normal state of a fresh file: off, and no error.
    if (it == object->end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return vorn::fail(vorn::Error::invalid_data(
        fmt::format("settings: autosave cannot be {}", vorn_platform::settings::compact(*it))));
}

}  // namespace

void load_autosave(vorn::AppKind app) {
    auto state = std::make_unique<Autosave>();
    auto value = read_autosave(app, state->path);
    if (value) {
        state->enabled = *value;
    } else {
        vorn_platform::logging::error(kAutosaveTarget, "settings: autosave unreadable: {}", value.error().message);
        mark_unreadable("autosave", value.error().message);
    }
    // Put in place even after a failed read, with enabled still false, so that autosave() works
    // from here on.
    the_autosave() = std::move(state);
}

Autosave& autosave() {
    if (!the_autosave()) vorn::contract_stop("no state of type vorn_ui::settings::autosave::Autosave exists");
    return *the_autosave();
}

void set_autosave(bool enabled) {
    Autosave& a = autosave();
    a.enabled = enabled;
    // Two toggles in one turn of the event loop get revisions 1 and 2; the first queued call then
    // finds 2 instead of 1 and returns, and only the second writes.
    const std::uint64_t revision = ++a.revision;
    Q_EMIT a.changed();
    if (!a.path) {
        // The toggle holds for this run, and the notice tells that it cannot be stored.
        update_current("autosave", SettingsNotice("no settings file for this app"));
        return;
    }
    // The task's first turn on the UI thread: a toggle made since then writes instead.
    QMetaObject::invokeMethod(
        &a,
        [revision] {
            Autosave& now = autosave();
            if (now.revision != revision) return;
            // The lambda takes copies of path and value, because it runs on the writer while the
            // state may change on the UI thread.
            vorn_qt::spawn(store().writer(),
                           [path = *now.path, value = now.enabled] {
                               return vorn_platform::settings::update_settings_key(path, "autosave", value);
                           })
                .then(
                    &now,
                    [](Autosave*, vorn::Status r) {
                        if (!r) {
                            vorn_platform::logging::error(kAutosaveTarget, "settings: autosave not saved: {}",
                                                          r.error().message);
                            update_current("autosave", r.error().message);
                            return;
                        }
                        // A successful save clears the notice an earlier failure left.
                        update_current("autosave", std::nullopt);
                    },
                    [] {});
        },
        Qt::QueuedConnection);
}

bool autosave_enabled() { return autosave().enabled; }

}  // namespace vorn_ui::settings::autosave
