// vorn-widgets-gallery --scene NAME --shot FILE [--dark] [--clock MS]: builds one scene of the kit on the
// offscreen platform, moves the virtual clock by MS and writes the window as a PNG.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vorn-qt/asset_source.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/lib.hpp"

namespace {

// Exit code 2 stands for a wrong command line, an unknown scene name included; 1 is kept for a kit
// that did not start or a shot that failed.
int usage() {
    std::fputs("usage: vorn-widgets-gallery --scene NAME --shot FILE [--dark] [--clock MS]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene_name, shot;
    bool dark = false;
    std::optional<std::chrono::milliseconds> after;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch and ends in the usage
        // text.
        const bool has_value = i + 1 < argc;
        if (arg == "--scene" && has_value)
            scene_name = argv[++i];
        else if (arg == "--shot" && has_value)
            shot = argv[++i];
        else if (arg == "--dark")
            dark = true;
        else if (arg == "--clock" && has_value) {
            char* end = nullptr;
            const long ms = std::strtol(argv[++i], &end, 10);
            // The number has to reach the end of the argument: "250" passes, while "250ms" stops
            // at the m and is refused, as is a negative number.
            if (*end != '\0' || ms < 0) return usage();
            after = std::chrono::milliseconds(ms);
        } else
            return usage();
    }
    if (scene_name.empty() || shot.empty()) return usage();

    // Qt picks its platform when the application object is built, so this has to come first. The 1
    // replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vorn_qt::VirtualClock clock;
    // Scene builders schedule their delayed steps on this clock, so it must be in place before one
    // runs.
    vorn_qt::set_clock(&clock);
    vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());
    if (auto started = vorn_widgets::init(); !started) {
        std::fprintf(stderr, "vorn-widgets-gallery: the kit did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    const auto* scene = vorn_widgets::gallery::find_scene(scene_name);
    if (!scene) {
        std::string names;
        for (const auto* s : vorn_widgets::gallery::scenes()) names += (names.empty() ? "" : ", ") + s->name;
        std::fprintf(stderr, "vorn-widgets-gallery: no scene %s (scenes: %s)\n", scene_name.c_str(),
                     names.c_str());
        return 2;
    }
    auto shot_made = vorn_widgets::gallery::shoot(*scene, clock, dark, after, shot);
    // The clock is a local variable, so the global pointer is cleared before it goes away.
    vorn_qt::set_clock(nullptr);
    if (!shot_made) {
        std::fprintf(stderr, "vorn-widgets-gallery: %s\n", shot_made.error().message.c_str());
        return 1;
    }
    return 0;
}
