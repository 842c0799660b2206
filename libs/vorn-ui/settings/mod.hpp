#pragma once
// The settings store: the shared settings in force and the notices of failed reads and writes, loaded at
// start, written back one key at a time and re-read after every write of the shared file.
//
// Every file job of the store (writes, and the reads whose results replace `Current`) runs on one
// first-in-first-out writer thread, so writes land in the order they were made and their re-reads are
// applied in that order too: choosing Light and then Dark always ends with Dark in the file and in force.
#include <QFuture>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/app_kind.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_ui::settings {

using vorn_platform::settings::Appearance;
using vorn_platform::settings::Json;
using vorn_platform::settings::Language;
using vorn_platform::settings::Motion;
using vorn_platform::settings::SharedSettings;

// The display text of a failure, kept for the settings window.
using SettingsNotice = std::string;

// The app-wide settings state.
struct Current {
    SharedSettings shared;
    std::optional<SettingsNotice> shared_problem;   // the shared file cannot be read; defaults in force
    std::map<std::string, SettingsNotice> unsaved;  // part -> the failure of its last write
    std::map<std::string, SettingsNotice>
        unreadable;  // part of the app's file -> why its default is in force
};

// A save that a newer commit of the same value supersedes: the caller's counter and the value read from it.
struct SaveTicket {
    std::shared_ptr<const std::atomic<std::uint64_t>> counter;
    std::uint64_t generation = 0;
};

class Watch;

// The owner of `Current`, created by load_settings. `changed` follows every change of `Current`;
// `shared_changed` follows a new shared state coming into force, for the shell to apply reduced motion and
// the theme again.
class Store : public QObject {
    Q_OBJECT
  public:
    explicit Store(Current current);
    ~Store() override;

    const Current& current() const { return current_; }
    Current& current_mut() { return current_; }
    // The writer thread of every settings file job.
    QThreadPool& writer() { return writer_; }
    void set_watch(std::unique_ptr<Watch> watch);

  Q_SIGNALS:
    void changed();
    void shared_changed();

  private:
    Current current_;
    vorn_qt::SerialPool writer_;
    std::unique_ptr<Watch> watch_;
};

// The store; stops the program when load_settings has not run.
Store& store();

// Start-up load: the shared file, the side-panel widths and the autosave setting of the app's file, then the
// watch on the suite folder. Never fails: problems become notices and log lines.
void load_settings(vorn::AppKind app);

// The shared file's settings, or the defaults and the failure's text (logged at error level).
std::pair<SharedSettings, std::optional<SettingsNotice>> load_shared_settings();

const Current& current_settings();

// Writes one shared key on the writer thread, re-reads the file and applies it on the UI thread. True when
// the key was written; false when its ticket was overtaken or the write failed (the failure is in `unsaved`).
QFuture<bool> set_shared_setting(std::string key, Json value, std::optional<SaveTicket> ticket = {});

// Applies a freshly read shared state; nothing happens when it equals the one in force.
void settings_changed_on_disk(SharedSettings shared, std::optional<SettingsNotice> problem);

// Records the outcome of a write of one part: without a notice the part's notices are cleared, with one its
// `unsaved` entry is set.
void update_current(std::string_view part, std::optional<SettingsNotice> notice);

// Records that a part of the app's own file cannot be read and its default is in force.
void mark_unreadable(std::string_view part, SettingsNotice notice);

// Runs `job` on the writer thread after every job queued before it and blocks until it has run; for the
// writes at quit.
void run_on_writer_and_wait(const std::function<void()>& job);

// Repaints every top-level window, after a change that the windows draw.
void redraw_windows();

}  // namespace vorn_ui::settings
