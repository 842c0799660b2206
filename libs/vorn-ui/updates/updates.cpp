/*
 * Looks for a newer release, downloads it and hands it to an installer process when the app quits.
 * One QObject holds a single offer that moves from Offered to Fetching to Fetched and falls back
 * to Offered when the download fails. The slow work runs on the general pool with copied values;
 * its results come back to the object, which updates its stage and emits changed or notice.
 * init_updates must run first, with a QApplication in place, because the object is a child of qApp
 * and starts the installer from aboutToQuit.
 */
#include "vorn-ui/updates/updates.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <atomic>
#include <fstream>
#include <sstream>

#include "vorn-base/contract.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-widgets/feedback/update_banner.hpp"

// POSIX leaves this declaration to the program; start_installer passes it on so that the installer
// inherits the app's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace vorn_ui::updates {

namespace {

constexpr std::string_view kTarget = "vorn_ui::updates";
namespace update = vorn_platform::update;
using vorn_platform::logging::error;
using vorn_platform::logging::info;
using vorn_platform::logging::warn;

// The QPointer turns null when the entity is destroyed, with qApp or earlier, so updates() then
// returns null rather than a stale address.
QPointer<Updates>& handle() {
    static QPointer<Updates> u;
    return u;
}

bool same_release(const ReleaseOffer& a, const ReleaseOffer& b) {
    return a.version == b.version && a.url == b.url && a.sha256 == b.sha256;
}

// The dereference relies on contract_stop not returning when kBuildVersion does not parse.
update::semver::Version build_version() {
    auto v = update::semver::Version::parse(kBuildVersion);
    if (!v) vorn::contract_stop("the build's version");
    return *v;
}

// The manifest's address: VORN_UPDATE_MANIFEST, else the app's asset of the forge's latest release.
vorn::Result<std::optional<ReleaseOffer>> fetch(vorn::AppKind kind) {
    std::string manifest;
    // A set variable skips the release lookup entirely, which is how the tests point the check at
    // their own server.
    if (auto forced = vorn_platform::env::env_string("VORN_UPDATE_MANIFEST")) {
        manifest = *forced;
    } else {
        auto url = update::read_latest_release(update::latest_release_endpoint(),
                                               std::string(vorn::folder_name(kind)) + ".json");
        if (!url) return vorn::fail(url.error());
        manifest = *url;
    }
    return update::read_update_manifest(build_version(), manifest);
}

// Reading uses the note up: the file is removed once its text is in memory, so the next start does
// not report the same failure again. A missing or unreadable file gives nullopt, an empty one an
// empty string.
std::optional<std::string> read_note(const fs::path& note) {
    std::ifstream in(note, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::error_code ec;
    fs::remove(note, ec);
    return text.str();
}

}  // namespace

Updates::Updates(fs::path bundle, std::optional<std::string> failure_note, vorn::AppKind kind)
    : QObject(qApp), bundle_(std::move(bundle)), failure_note_(std::move(failure_note)), kind_(kind) {}

std::optional<std::string> Updates::take_failure_note() { return std::exchange(failure_note_, std::nullopt); }

void Updates::start_check(bool manual) {
    // A release still in stage Offered may be checked again and replaced; one that is downloading
    // or downloaded may not. A manual request then only brings a dismissed banner back.
    if (offer_ && !std::holds_alternative<Offered>(offer_->stage)) {
        info(kTarget, "update: a release is already on its way");
        if (manual) {
            dismissed_ = false;
            Q_EMIT changed();
        }
        return;
    }
    // The result is dropped on purpose: a malformed build version stops here, on the caller's
    // thread, before a task is spawned.
    build_version();
    const vorn::AppKind kind = kind_;
    vorn_qt::spawn(vorn_qt::general_pool(), [kind] { return fetch(kind); })
        .then(
            this,
            [manual](Updates* u, vorn::Result<std::optional<ReleaseOffer>> found) {
                // An error, an empty optional and a release are three separate outcomes. The first
                // two reach the user through notice only after a manual check; the launch check
                // just logs them.
                if (!found) {
                    if (manual)
                        Q_EMIT u->notice(QString::fromStdString(found.error().message));
                    else
                        warn(kTarget, "update: the launch check failed: {}", found.error().message);
                } else if (!*found) {
                    if (manual)
                        Q_EMIT u->notice(std::nullopt);
                    else
                        info(kTarget, "update: nothing newer at launch");
                } else {
                    u->offer_release(std::move(**found));
                }
            },
            [] {});
}

void Updates::offer_release(ReleaseOffer release) {
    // A release on its way or downloaded keeps its place.
    if (offer_ && !std::holds_alternative<Offered>(offer_->stage)) return;
    offer_ = Offer{std::move(release), Offered{}};
    dismissed_ = false;
    Q_EMIT changed();
}

void Updates::start_download() {
    if (!offer_ || !std::holds_alternative<Offered>(offer_->stage)) return;
    // The stage changes before the task is spawned, so a second call returns at the guard above
    // instead of starting a second download into the same folder.
    offer_->stage = Fetching{0};
    Q_EMIT changed();
    const ReleaseOffer release = offer_->release;
    const vorn::AppKind kind = kind_;
    QPointer<Updates> self(this);
    // Turns byte counts into 0..1: 50 of 200 bytes gives 0.25. An unknown or zero total gives 0,
    // which also avoids a division by zero.
    auto progress = [self](std::uint64_t received, std::optional<std::uint64_t> total) {
        const float fraction =
            total && *total > 0 ? std::clamp(float(double(received) / double(*total)), 0.0f, 1.0f) : 0.0f;
        // Queued onto qApp's thread because the offer is read and changed there, while the
        // download itself runs on a pool thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, fraction] {
                // By the time this runs the entity may be gone or the download finished; std::get
                // would throw on a stage other than Fetching.
                if (!self || !self->offer_ || !std::holds_alternative<Fetching>(self->offer_->stage)) return;
                std::get<Fetching>(self->offer_->stage).fraction = fraction;
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    };
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [release, kind, progress]() -> vorn::Result<fs::path> {
                       auto app = vorn_platform::env::app_data_dir(kind);
                       if (!app) return vorn::fail(app.error());
                       const fs::path folder = *app / "updates";
                       std::error_code ec;
                       // Empties the folder so that files of earlier downloads do not pile up. A
                       // failed.txt in it goes too; init_updates reads that note before the entity
                       // exists.
                       if (fs::exists(folder, ec)) fs::remove_all(folder, ec);
                       if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), folder.string()));
                       fs::create_directories(folder, ec);
                       if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), folder.string()));
                       // The download is never cancelled, so the stop flag stays false; being
                       // static, it outlives this task.
                       static const std::atomic<bool> kNeverStop{false};
                       auto file = update::download_update(release, folder, kNeverStop,
                                                           std::chrono::seconds(30), progress);
                       if (!file) return vorn::fail(file.error());
                       if (!*file) return vorn::fail(vorn::Error::other("the download stopped"));
                       // The digest is compared before the path is returned, so a file that does
                       // not match never reaches stage Fetched.
                       if (auto checked = update::verify_download(**file, release.sha256); !checked)
                           return vorn::fail(checked.error());
                       return **file;
                   })
        .then(
            this,
            [release](Updates* u, vorn::Result<fs::path> file) {
                // The result is applied only to the offer it was started for, compared by version,
                // address and digest.
                if (!u->offer_ || !same_release(u->offer_->release, release)) {
                    warn(kTarget, "update: a download for another release was dropped");
                    return;
                }
                if (!file) {
                    // Back to Offered before notice goes out, so a slot that reads the stage
                    // already sees that the download can be tried again.
                    u->offer_->stage = Offered{};
                    Q_EMIT u->notice(QString::fromStdString(file.error().message));
                    info(kTarget, "update: {} is Offered", release.version.text());
                } else {
                    u->offer_->stage = Fetched{*file};
                    info(kTarget, "update: {} is Fetched {}", release.version.text(), file->string());
                }
                Q_EMIT u->changed();
            },
            [] {});
}

// Only hides the banner: the offer stays and a running download goes on. A new offer, or a manual
// check during the download, shows it again.
void Updates::dismiss() {
    dismissed_ = true;
    Q_EMIT changed();
}

void Updates::restart_to_install() {
    if (!offer_ || !std::holds_alternative<Fetched>(offer_->stage)) return;
    // Must be set before the quit begins, since start_installer reads it from aboutToQuit. If the
    // close flow is cancelled, quit_stopped clears it.
    install_on_quit_ = std::get<Fetched>(offer_->stage).path;
    // The quit action runs the office close flow first; without a window to dispatch it on, quit at once.
    QWidget* window = QApplication::activeWindow();
    if (!window && !QApplication::topLevelWidgets().isEmpty())
        window = QApplication::topLevelWidgets().first();
    if (!window || !vorn_qt::actions::is_declared("office::Quit") ||
        !vorn_qt::actions::dispatch(window, "office::Quit"))
        QCoreApplication::quit();
}

void Updates::start_installer() {
    // Taking the path out means that a second call starts nothing.
    auto downloaded = std::exchange(install_on_quit_, std::nullopt);
    if (!downloaded) return;
    auto fail = [](const std::string& why) {
        error(kTarget, "update: the installer did not start: {}", why);
    };
    std::error_code ec;
    const fs::path exe =
        testing::executable ? testing::executable().value_or("") : fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("cannot find the running executable: " + vorn::Error::from_errno(ec.value()).message);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int log_fd = -1;
    if (auto log = vorn_platform::logging::log_file_path()) {
        // The installer's stderr is appended to the app's log. O_CLOEXEC closes this descriptor in
        // the child, while the copy made by dup2 as descriptor 2 stays open.
        log_fd = ::open(log->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (log_fd < 0) {
            posix_spawn_file_actions_destroy(&actions);
            return fail(vorn::Error::from_errno(errno, "cannot open " + log->string()).message);
        }
        posix_spawn_file_actions_adddup2(&actions, log_fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // These strings must live until posix_spawn returns, because argv points into their buffers.
    // The pid is this app's own, the last of the four arguments installer mode takes.
    std::string exe_text = exe.string(), file = downloaded->string(), bundle = bundle_.string(),
                pid = std::to_string(::getpid()), flag = "--vorn-install-update";
    char* argv[] = {exe_text.data(), flag.data(), file.data(), bundle.data(), pid.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, hence from_errno(started)
    // below.
    const int started = ::posix_spawn(&child, exe_text.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closes only this process's descriptor; the child has its own copy.
    if (log_fd >= 0) ::close(log_fd);
    if (started != 0) return fail(vorn::Error::from_errno(started).message);
    info(kTarget, "update: installs after this quit");
}

void Updates::drop_pending_install() {
    if (std::exchange(install_on_quit_, std::nullopt))
        info(kTarget, "update: the quit stopped; nothing installs");
}

// Each call builds a new widget from the current stage, so a banner already shown does not follow
// later changes.
QWidget* Updates::banner(QWidget* parent) {
    if (!offer_ || dismissed_) return nullptr;
    using vorn_widgets::feedback::UpdateBanner;
    using vorn_widgets::feedback::UpdateState;
    auto* b =
        new UpdateBanner("update-banner", QString::fromStdString(offer_->release.version.text()), parent);
    // The banner belongs to its parent and may outlive the entity, so its callbacks check the
    // pointer first.
    QPointer<Updates> self(this);
    b->set_on_download([self] {
        if (self) self->start_download();
    });
    b->set_on_dismiss([self] {
        if (self) self->dismiss();
    });
    if (const auto* fetching = std::get_if<Fetching>(&offer_->stage)) {
        b->set_state(UpdateState::Downloading, fetching->fraction);
    } else if (std::holds_alternative<Fetched>(offer_->stage)) {
        b->set_on_restart([self] {
            if (self) self->restart_to_install();
        });
        b->set_state(UpdateState::Ready);
    } else {
        b->set_state(UpdateState::Available);
    }
    return b;
}

Updates* updates() { return handle().data(); }

void init_updates(vorn::AppKind kind, bool check_at_launch) {
    // Three conditions leave the app without an entity: no bundle, a failed package manager query,
    // or a package manager that owns the copy. updates() then stays null.
    const auto bundle = testing::bundle_dir ? testing::bundle_dir() : update::app_bundle_dir();
    if (!bundle) {
        info(kTarget, "update: a dev build; no check");
        return;
    }
    auto managed = update::package_managed();
    if (!managed) {
        warn(kTarget, "update: {}", managed.error().message);
        return;
    }
    if (*managed) {
        info(kTarget, "update: the package manager updates this app");
        return;
    }
    std::optional<std::string> note;
    if (auto app = vorn_platform::env::app_data_dir(kind)) note = read_note(*app / "updates" / "failed.txt");
    auto* entity = new Updates(*bundle, std::move(note), kind);
    // With the entity as context, deleting it also removes this connection.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, entity, [entity] { entity->start_installer(); });
    handle() = entity;
    if (check_at_launch)
        entity->start_check(false);
    else
        info(kTarget, "update: no check at launch; it is off in settings");
}

void check_updates_now() {
    if (auto* u = updates()) u->start_check(true);
}

void quit_stopped() {
    if (auto* u = updates()) u->drop_pending_install();
}

}  // namespace vorn_ui::updates
