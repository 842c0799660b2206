// A second app of the suite for the settings tests, run as a child process:
//   set KEY JSON...      loads the settings and writes the values of one shared key in order, all at once
//   replace PATH TEXT... replaces the file at PATH by each TEXT in turn the way an editor does: a new file,
//                        then a rename
//   quit-soon            tracks a window, moves it and drags the left panel, then quits at once
//   switch-list KIND     prints the app switch items, one "label action" a line
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/settings/app_switch.hpp"
#include "vorn-ui/settings/frame.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/panels.hpp"

namespace s = vorn_ui::settings;

namespace {

int set_values(int argc, char** argv) {
    s::load_settings(vorn::AppKind::Doc);
    std::vector<QFuture<bool>> writes;
    for (int i = 3; i < argc; ++i) writes.push_back(s::set_shared_setting(argv[2], s::Json::parse(argv[i])));
    int failed = 0;
    for (auto& w : writes) {
        while (!w.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!w.result()) ++failed;
    }
    return failed == 0 ? 0 : 1;
}

int replace(int argc, char** argv) {
    const std::string path = argv[2];
    const std::string temp = path + ".child-" + std::to_string(::getpid());
    for (int i = 3; i < argc; ++i) {
        {
            std::ofstream out(temp, std::ios::binary);
            out << argv[i];
            if (!out.flush()) return 1;
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) return 1;
    }
    return 0;
}

int quit_soon(QApplication& app) {
    s::load_settings(vorn::AppKind::Doc);
    QWidget window;
    window.resize(400, 300);
    window.show();
    s::frame::save_window_place_on_close(vorn::AppKind::Doc, &window);
    const QRect target(40, 50, 500, 320);
    window.setGeometry(target);
    for (int i = 0; i < 1000 && window.geometry() != target; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    s::panels::set_panel_width(s::panels::Side::Left, 310);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

int switch_list(int kind) {
    for (const auto& item : s::app_switch_items(static_cast<vorn::AppKind>(kind)))
        std::printf("%s %s\n", item.label.c_str(), item.action.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vorn_platform::logging::init_stderr_logger();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "set" && argc > 3) return set_values(argc, argv);
    if (mode == "replace" && argc > 3) return replace(argc, argv);
    if (mode == "quit-soon") return quit_soon(app);
    if (mode == "switch-list" && argc == 3) return switch_list(std::stoi(argv[2]));
    std::fprintf(stderr, "usage: set KEY JSON... | replace PATH TEXT... | quit-soon | switch-list KIND\n");
    return 2;
}
