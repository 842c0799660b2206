#pragma once
// The gallery's scenes: each component family of the kit shown on one page. A scene file registers itself
//     static const bool registered = gallery::register_scene({"toasts", build_toasts, 400ms});
// and `shoot` builds it on the offscreen platform, moves the virtual clock and writes the PNG.
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"

class QWidget;

namespace vorn_qt {
class VirtualClock;
}

namespace vorn_widgets::gallery {

struct Scene {
    std::string name;
    // Builds the scene's top-level widget in the theme in force.
    std::function<std::unique_ptr<QWidget>()> build;
    // How far the virtual clock moves after the scene is shown, when the caller gives no time.
    std::chrono::milliseconds settle{0};
};

// A top-level page in the theme's `bg`, for a scene to fill.
std::unique_ptr<QWidget> themed_page();
// A 900 × 600 themed page that looks like a document under an overlay: a title and six muted paragraphs.
std::unique_ptr<QWidget> document_page(const QString& title, const QString& paragraph);

// Adds a scene (a name taken twice stops the program); answers true so a file can register at start.
bool register_scene(Scene scene);
// The registered scenes, sorted by name.
std::vector<const Scene*> scenes();
const Scene* find_scene(const std::string& name);

// Builds `scene` with the theme in `dark` or light mode, shows it, moves `clock` by `after` (the scene's
// settle time when absent) letting posted events run, and writes the window as a PNG to `png`.
vorn::Status shoot(const Scene& scene, vorn_qt::VirtualClock& clock, bool dark,
                   std::optional<std::chrono::milliseconds> after, const std::filesystem::path& png);

}  // namespace vorn_widgets::gallery
