/*
 * Moves every change of the shared settings through one store that load_settings creates. A write
 * travels as a job to the store's writer thread, which also reads the file back; the result
 * returns to the UI thread, where it replaces the state in force, then the outcome is recorded and
 * the windows are told. The job itself touches neither `Current` nor a widget, so that state needs
 * no lock. load_settings has to come first, since store() stops the program without it.
 */
#include "vorn-ui/settings/mod.hpp"

#include <QApplication>
#include <QPromise>
#include <QWidget>

#include <future>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/settings/autosave.hpp"
#include "vorn-ui/settings/panels.hpp"
#include "vorn-ui/settings/watch.hpp"

namespace vorn_ui::settings {

namespace {

constexpr std::string_view kModTarget = "vorn_ui::settings";

std::unique_ptr<Store>& the_store() {
    static std::unique_ptr<Store> s;
    return s;
}

// What a shared write's job hands back to the UI thread.
struct SharedWrite {
    vorn::Result<bool> written;
    std::pair<SharedSettings, std::optional<SettingsNotice>> reread;
};

}  // namespace

Store::Store(Current current) : current_(std::move(current)), writer_("settings writer") {}

// Defined here because the header only declares Watch, and destroying the unique_ptr needs the
// full type. Members go in reverse order, so the watch is gone before the writer it may stand
// beside.
Store::~Store() = default;

void Store::set_watch(std::unique_ptr<Watch> watch) { watch_ = std::move(watch); }

Store& store() {
    if (!the_store()) vorn::contract_stop("no state of type vorn_ui::settings::Current exists");
    return *the_store();
}

void load_settings(vorn::AppKind app) {
    auto [shared, problem] = load_shared_settings();
    // A store made earlier in the process (a second load) finishes its jobs before it goes.
    the_store() = std::make_unique<Store>(Current{std::move(shared), std::move(problem), {}, {}});
    // Comes after the store is in place: a failed panel load calls mark_unreadable, which goes
    // through store().
    panels::load_panel_widths(app);
    autosave::load_autosave(app);

    auto path = vorn_platform::settings::shared_settings_path();
    if (!path) {
        vorn_platform::logging::error(kModTarget, "settings: changes from other apps are not followed: {}",
                                      path.error().message);
        return;
    }
    auto watch = Watch::start(*path);
    if (!watch) {
        vorn_platform::logging::error(kModTarget, "settings: changes from other apps are not followed: {}",
                                      watch.error().message);
        return;
    }
    the_store()->set_watch(std::move(*watch));
}

std::pair<SharedSettings, std::optional<SettingsNotice>> load_shared_settings() {
    auto read = vorn_platform::settings::read_shared_settings();
    if (read) return {std::move(*read), std::nullopt};
    vorn_platform::logging::error(kModTarget, "settings: unreadable, defaults in force: {}",
                                  read.error().message);
    return {SharedSettings{}, read.error().message};
}

const Current& current_settings() { return store().current(); }

QFuture<bool> set_shared_setting(std::string key, Json value, std::optional<SaveTicket> ticket) {
    // QPromise can only be moved, while `finish` is copied into both callbacks below, so the
    // copies share one promise.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    auto finish = [promise](bool written) {
        promise->addResult(written);
        promise->finish();
    };
    // The job owns its key, value and ticket. The ticket's shared_ptr keeps the counter alive
    // while the job waits in the queue, even if the caller has gone by then.
    vorn_qt::spawn(store().writer(),
                   [key, value = std::move(value), ticket = std::move(ticket)] {
                       SharedWrite out;
                       auto path = vorn_platform::settings::shared_settings_path();
                       if (!path) {
                           out.written = vorn::fail(path.error());
                       } else {
                           std::optional<vorn_platform::settings::SaveTicket> t;
                           if (ticket) t.emplace(*ticket->counter, ticket->generation);
                           out.written = vorn_platform::settings::settings_writer(*path, key, value, t);
                       }
                       // The re-read follows whatever the write did: the file is the truth.
                       out.reread = load_shared_settings();
                       return out;
                   })
        .then(
            &store(),
            [key, finish](Store*, SharedWrite out) {
                // The re-read state is applied before the outcome is recorded, so whoever hears
                // the later `changed` sees the file's values. This also covers a failed write with
                // an unchanged file, where this call returns early and update_current alone sends
                // the signal.
                settings_changed_on_disk(std::move(out.reread.first), std::move(out.reread.second));
                if (!out.written) {
                    vorn_platform::logging::error(kModTarget, "settings: {} not saved: {}", key,
                                                  out.written.error().message);
                    update_current("shared", out.written.error().message);
                    finish(false);
                    return;
                }
                // Reached for a held false too: an overtaken ticket is no failure, so it clears
                // the notice and still finishes the future with false.
                update_current("shared", std::nullopt);
                finish(*out.written);
            },
            [finish] { finish(false); });
    return result;
}

void settings_changed_on_disk(SharedSettings shared, std::optional<SettingsNotice> problem) {
    Store& s = store();
    Current& c = s.current_mut();
    // The problem text is compared as well, so a file that goes from one read error to another
    // still counts as a change although both give the defaults.
    if (c.shared == shared && c.shared_problem == problem) return;
    vorn_platform::logging::info(kModTarget, "settings: changed on disk");
    c.shared = std::move(shared);
    c.shared_problem = std::move(problem);
    Q_EMIT s.shared_changed();
    Q_EMIT s.changed();
    redraw_windows();
}

void update_current(std::string_view part, std::optional<SettingsNotice> notice) {
    Store& s = store();
    Current& c = s.current_mut();
    const std::string key(part);
    if (notice) {
        c.unsaved[key] = std::move(*notice);
    } else {
        c.unsaved.erase(key);
        c.unreadable.erase(key);
    }
    Q_EMIT s.changed();
    redraw_windows();
}

void mark_unreadable(std::string_view part, SettingsNotice notice) {
    Store& s = store();
    s.current_mut().unreadable[std::string(part)] = std::move(notice);
    Q_EMIT s.changed();
}

// Must not be called from a writer job: with a single writer thread, the queued job could not
// start until its own caller returned. The captures by reference hold because this frame stays
// until the job is done.
void run_on_writer_and_wait(const std::function<void()>& job) {
    // Waiting on a std::future, not on the pool's QFuture, which would take the job out of the queue and
    // run it here ahead of the jobs queued before it.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    store().writer().start([&job, &done] {
        job();
        done.set_value();
    });
    finished.wait();
}

void redraw_windows() {
    // Without a QApplication, as in a process with only a QCoreApplication, there are no widgets
    // to ask for.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* w : QApplication::topLevelWidgets()) w->update();
}

}  // namespace vorn_ui::settings
