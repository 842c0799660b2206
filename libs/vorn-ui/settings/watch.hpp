#pragma once
// Following the other apps: an inotify watch on the suite folder, read on a thread of its own, that only
// signals the UI thread; there a burst of signals turns into one re-read of the shared file 150 ms after the
// first, run on the store's writer thread and applied on the UI thread.
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "vorn-base/error.hpp"

namespace vorn_ui::settings {

inline constexpr std::chrono::milliseconds kReloadQuiet{150};

// Whether an inotify event about `name` in the watched folder asks for a reload of the file `watched`:
// access counts only as the close of a file open for writing; every other kind counts.
bool signals_reload(std::uint32_t mask, std::string_view name, std::string_view watched);

class Watch : public QObject {
    Q_OBJECT
  public:
    // Creates the shared file's folder when missing and watches it, without its sub-folders.
    static vorn::Result<std::unique_ptr<Watch>> start(const std::filesystem::path& shared_file);
    ~Watch() override;

  private:
    Watch(std::filesystem::path shared_file, int inotify_fd, int stop_fd);
    // The watcher thread's loop: reads events until the stop descriptor fires.
    void run();
    // On the UI thread, for every counting event.
    void signal();
    void reload();

    enum class State { Idle, Waiting, Reading };

    std::filesystem::path shared_file_;
    int inotify_fd_;
    int stop_fd_;
    State state_ = State::Idle;
    bool pending_ = false;  // a signal came while the file was being read
    std::thread thread_;
};

}  // namespace vorn_ui::settings
