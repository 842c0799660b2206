/*
 * Turns changes in the Omarchy folder into a new palette. A thread blocks on inotify and does no
 * more than report that something happened; the report is queued to the UI thread, which waits a
 * short time and then reads the folder afresh, so the content of an event never matters. The
 * reload collects and checks everything before it touches the stored theme, then calls
 * apply_theme. Stored theme, timer flag and palette are thus used on the UI thread alone, and the
 * public functions belong there too.
 */
#include "vorn-ui/theme/watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>

#include <cerrno>
#include <memory>
#include <thread>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-ui/settings/watch_retry.hpp"
#include "vorn-ui/theme/omarchy/colors.hpp"
#include "vorn-ui/theme/theme.hpp"

namespace fs = std::filesystem;

namespace vorn_ui::theme::watch {

namespace {

constexpr std::string_view kTarget = "vorn_ui::theme::watch";
// Changes only: the reload itself opens and reads theme.name, and its access events would start the next
// reload, every 250 ms for as long as the app runs.
constexpr std::uint32_t kChanges = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// The text of a file, none when it does not exist.
vorn::Result<std::optional<std::string>> read_text(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing `theme` folder or a dangling link ends here as well. Other errors, such as a
        // plain file in the middle of the path, are failures and not an absent file.
        if (errno == ENOENT) return std::nullopt;
        return vorn::fail(vorn::Error::from_errno(errno, "cannot read " + path.string()));
    }
    std::string text;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close(), which may overwrite errno.
            const int code = errno;
            ::close(fd);
            return vorn::fail(vorn::Error::from_errno(code, "cannot read " + path.string()));
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // An empty file gives an empty text, which callers can tell from no file at all.
    return text;
}

// An inotify watch of one folder, read on a thread of its own; every event (a failure too) reaches the UI
// thread, where a burst turns into one reload kReloadQuiet after its first event.
class FolderWatch : public QObject {
  public:
    // Each step that fails closes the descriptors opened before it; on success the new object owns
    // both and its thread is already running.
    static vorn::Result<std::unique_ptr<FolderWatch>> start(const fs::path& folder) {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return vorn::fail(vorn::Error::from_errno(errno).context("cannot start the file watcher"));
        // IN_ONLYDIR makes a plain file fail with "Not a directory" instead of being watched. The
        // watch sees entries of the folder itself, such as `theme` being replaced, and not edits
        // to files inside the theme.
        if (::inotify_add_watch(fd, folder.c_str(), kChanges | IN_ONLYDIR) < 0) {
            const int code = errno;
            ::close(fd);
            return vorn::fail(vorn::Error::from_errno(code).context("cannot watch " + folder.string()));
        }
        const int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop < 0) {
            const int code = errno;
            ::close(fd);
            return vorn::fail(vorn::Error::from_errno(code).context("cannot start the file watcher"));
        }
        return std::unique_ptr<FolderWatch>(new FolderWatch(folder, fd, stop));
    }

    // The order matters: the write wakes the thread from its wait or its pause, the join waits
    // until it has left, and only then are the descriptors closed, so the thread never polls a
    // closed or reused number. All this happens before QObject is torn down, so no event is posted
    // to a dying object.
    ~FolderWatch() override {
        std::uint64_t one = 1;
        (void)!::write(stop_fd_, &one, sizeof one);
        thread_.join();
        ::close(inotify_fd_);
        ::close(stop_fd_);
    }

  private:
    FolderWatch(fs::path folder, int inotify_fd, int stop_fd)
        : QObject(qApp), folder_(std::move(folder)), inotify_fd_(inotify_fd), stop_fd_(stop_fd) {
        // Started in the constructor's body, when the descriptors and the flag that run() relies
        // on are already set.
        thread_ = std::thread([this] { run(); });
    }

    // A failure counts as an event too: it is logged, and watching goes on after a pause that grows while
    // the failure recurs.
    void run() {
        alignas(inotify_event) char buf[16 * 1024];
        vorn_ui::settings::WatchRetry retry;
        // True means that the stop was requested during the pause and the thread must end. The
        // event is sent because changes may have been missed while watching failed.
        auto failed = [&](int code) {
            vorn_platform::logging::warn(kTarget, "theme: watching failed: {}",
                                         vorn::Error::from_errno(code).message);
            event();
            return retry.pause_until_stopped(stop_fd_);
        };
        for (;;) {
            pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
            if (vorn_ui::settings::wait_for_events(fds) < 0) {
                if (errno == EINTR) continue;
                if (failed(errno)) return;
                continue;
            }
            // Checked before the changes are read, so a stop wins over events still waiting.
            if (fds[1].revents) return;
            // Reading empties the queue, without which poll would return at once again; the
            // records themselves are not looked at.
            const ssize_t n = ::read(inotify_fd_, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                if (failed(errno)) return;
                continue;
            }
            retry.succeeded();
            event();
        }
    }

    // Called on the watcher's thread, while the queued part runs on the UI thread, so waiting_
    // needs no lock. The time counts from the first event and is not extended: events at 0, 40 and
    // 240 ms give one reload at 250, and one at 260 starts a new wait that ends at 510. A steady
    // stream of changes therefore cannot hold the reload back.
    void event() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (waiting_) return;  // taken together with the event that started the wait
                waiting_ = true;
                vorn_qt::clock().after(kReloadQuiet, this, [this] {
                    waiting_ = false;
                    (void)reload_omarchy_theme(folder_);
                });
            },
            Qt::QueuedConnection);
    }

    fs::path folder_;
    int inotify_fd_;
    int stop_fd_;
    bool waiting_ = false;
    std::thread thread_;
};

// Sole owner of the running watch; emptying or replacing it ends the old thread.
std::unique_ptr<FolderWatch>& watch() {
    static std::unique_ptr<FolderWatch> w;
    return w;
}

}  // namespace

vorn::Status reload_omarchy_theme(const fs::path& folder) {
    const fs::path colors_path = folder / "theme" / "colors.toml";
    auto refuse = [](const vorn::Error& e) -> vorn::Status {
        vorn_platform::logging::error(kTarget, "theme: omarchy theme ignored, the current colors stay: {}",
                                      e.message);
        return vorn::fail(e);
    };
    auto text = read_text(colors_path);
    if (!text) return refuse(text.error());
    if (!*text) {
        // Logs and repaints when a theme was in force; otherwise there is nothing to drop, and
        // repeated reloads stay quiet.
        if (omarchy_state()) {
            omarchy_state().reset();
            vorn_platform::logging::info(kTarget,
                                         "theme: omarchy theme has no colors.toml, Vorn's own colors again");
            apply_theme(false);
        }
        return {};
    }
    auto name = read_text(folder / "theme.name");
    if (!name) return refuse(name.error());
    std::optional<std::string> trimmed;
    if (*name) {
        const std::string& n = **name;
        const auto first = n.find_first_not_of(" \t\r\n\f\v");
        // For "  Daybreak  " and a newline, first is 2 and the last letter sits at 9, so 8
        // characters are kept. A file of blanks gives an empty name, a missing file none.
        trimmed =
            first == std::string::npos ? "" : n.substr(first, n.find_last_not_of(" \t\r\n\f\v") - first + 1);
    }
    std::error_code ec;
    // The marker counts by being there; its content is not read, and a link counts even when its
    // target is gone. An error reads as no marker.
    const bool light_mode = fs::exists(fs::symlink_status(folder / "theme" / "light.mode", ec));

    auto colors = omarchy::colors::parse_omarchy_colors(**text, light_mode);
    if (!colors) return refuse(colors.error().context(colors_path.string() + " is not a usable theme"));
    auto palette = omarchy::colors::omarchy_palette(*colors);
    if (!palette) return refuse(palette.error().context(colors_path.string() + " is not a usable theme"));

    if (!palette->lacking.empty()) {
        std::string names;
        for (const auto& l : palette->lacking) names += (names.empty() ? "" : ", ") + l;
        vorn_platform::logging::warn(kTarget, "theme: omarchy {} lacks {}, Vorn's colors stand in",
                                     trimmed.value_or("unnamed"), names);
    }
    // The first change to shared state, after the last possible refusal. It moves the list and the
    // name away, so the warning above has to come before it.
    omarchy_state() = OmarchyTheme{std::move(palette->lacking), std::move(trimmed),
                                   std::move(palette->palette), colors->dark};
    apply_theme(false);
    return {};
}

void watch_omarchy_folder(const fs::path& folder) {
    (void)reload_omarchy_theme(folder);
    auto started = FolderWatch::start(folder);
    if (!started) {
        vorn_platform::logging::error(kTarget, "theme: omarchy sync does not follow changes: {}",
                                      started.error().message);
        return;
    }
    // Replaces an earlier watch, whose destructor joins its thread here, when the new one is
    // already running.
    watch() = std::move(*started);
}

void stop_watching() { watch().reset(); }

}  // namespace vorn_ui::theme::watch
