#pragma once
// Every path the app is asked to open, brought to one queue in a fixed order: this process's launch files
// first, then the files later copies hand over through the single-instance door (only once the main window
// exists), and the desktop's open requests. The app reads them with `launch_files` while its window is built
// and hears the rest through `on_open`.
//
//     auto ends = open_door_listener(files, std::move(lock.door));       // main, once the UI app exists
//     auto relay = take_open_receiver(std::move(*ends));                  // the launch callback
//     ... launch_files(); on_open([](const fs::path& p) { open(p); });    // the app's set-up
//     start_hand_over_relay(relay, main_window);                          // once the window opened
//
// A caller whose files the UI thread does not take within 5 s (it is busy) is told they were taken: they
// stay queued and open once the UI is free, so the copy never retries them into a second delivery. Only a
// quitting app, or one whose main window is gone, refuses.
#include <QPointer>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-platform/instance/door.hpp"

class QWidget;

namespace vorn_ui::opening {

using Path = std::filesystem::path;

// The open-path channel: many producers, one consumer; paths are raw bytes.
class OpenPaths;

struct OpenSender {
    std::shared_ptr<OpenPaths> channel;
    void send(Path path) const;
};

// The hand-over channel: callers' lists waiting for the relay on the UI thread.
class HandOverChannel;
using HandOvers = std::shared_ptr<HandOverChannel>;

struct DoorEnds {
    HandOvers hand_overs;
    OpenSender sender;
    std::shared_ptr<OpenPaths> receiver;
};
struct RelayEnds {
    HandOvers hand_overs;
    OpenSender sender;
};

// Queues the launch files, starts the thread "instance door" serving callers through `take_hand_over`, and
// registers the handler of the desktop's open requests. Needs the UI application.
vorn::Result<DoorEnds> open_door_listener(
    const std::vector<Path>& launch_files, vorn_platform::instance::door::Door door,
    std::chrono::milliseconds hand_over_limit = std::chrono::seconds(5));

// Keeps the receiver for launch_files and on_open; the rest goes to the run sequence.
RelayEnds take_open_receiver(DoorEnds ends);

// Every path waiting now, in queue order; stops the program ("launch_files comes before on_open") after
// on_open took the receiver.
std::vector<Path> launch_files();

// Takes the receiver and calls `handler` on the UI thread with each later path, one per call. Runs once per
// app ("on_open runs once per app").
void on_open(std::function<void(const Path&)> handler);

// From now on hand-overs reach the open-path channel: each one brings the app and `main_window` to the front
// first. Once the window is gone, or the app quits, every hand-over is refused.
void start_hand_over_relay(RelayEnds ends, QWidget* main_window);

using vorn_ipc::file_url_to_path;

// The hand-over function each caller thread runs with the caller's paths: true when the app took them;
// false when it is quitting, or when its UI thread did not take them within the limit: they are then
// withdrawn, so they never open after the caller was told no. Blocks for at most the limit.
bool take_hand_over(HandOverChannel& channel, std::vector<Path> paths);

// Forgets the opening state; for tests.
void reset_for_tests();

}  // namespace vorn_ui::opening
