#pragma once
// The program's spine: `main` takes the process from its command line to a running UI application (the
// single running copy, logging, the door for other copies), and `run_app` opens the main window once the
// application runs. Every failed step ends the start through startup::fatal; nothing is left half-started.
//
//     int main(int argc, char** argv) { return vorn_ui::run::main(vorn::AppKind::Doc, argc, argv, entry); }
#include <functional>

#include "vorn-base/app_kind.hpp"
#include "vorn-ui/opening/opening.hpp"
#include "vorn-ui/run/launch.hpp"

class QWidget;

namespace vorn_ui::run {

struct AppEntry {
    // The app's set-up, run while the main window is built: returns the window's root view.
    std::function<QWidget*(vorn::AppKind kind, QWidget* window)> setup;
};

int main(vorn::AppKind kind, int argc, char** argv, const AppEntry& entry);

// On the UI thread, once, from the application's launch callback.
void run_app(vorn::AppKind kind, SmokeMode smoke, opening::RelayEnds ends, const AppEntry& entry);

// Marks the first frame and, in smoke mode, prints "ready {}" and quits.
void first_frame_callback(SmokeMode smoke, vorn::AppKind kind);
// A 20 ms tick on the UI thread that logs "ui: the main thread was busy {} ms" for a tick late by more than
// 100 ms; runs until the process ends.
void start_stall_watchdog();

}  // namespace vorn_ui::run
