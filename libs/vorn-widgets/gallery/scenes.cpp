/*
 * Keeps the gallery's scenes by name and turns one of them into a PNG. Scene files add themselves
 * during static initialisation, and a caller later picks a scene by name or from the list.
 * Shooting sets the theme first, then builds and shows the widget, moves the virtual clock in
 * short steps while events run, and grabs the result. The page helpers read the global theme when
 * called, so they give the right colours only after the mode is set.
 */
#include "vorn-widgets/gallery/scenes.hpp"

#include <QCoreApplication>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <map>

#include "vorn-base/contract.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {

namespace {

// The map is a function-local static, so it is constructed on first use. Scene files register from
// their own static initialisers, whose order across files is unspecified, and a namespace-level
// map might not exist yet.
std::map<std::string, Scene>& registry() {
    static std::map<std::string, Scene> all;
    return all;
}

}  // namespace

std::unique_ptr<QWidget> themed_page() {
    auto page = std::make_unique<QWidget>();
    QPalette p = page->palette();
    p.setColor(QPalette::Window, theme::Theme::global().palette.bg.qcolor());
    page->setPalette(p);
    page->setAutoFillBackground(true);
    return page;
}

std::unique_ptr<QWidget> document_page(const QString& title, const QString& paragraph) {
    auto page = themed_page();
    page->resize(900, 600);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(48, 40, 48, 40);
    column->setSpacing(12);
    column->addWidget(new primitives::ToneLabel(title, &theme::Palette::fg, 24, QFont::DemiBold));
    for (int i = 0; i < 6; ++i)
        column->addWidget(new primitives::ToneLabel(paragraph, &theme::Palette::fg_muted, 14));
    column->addStretch(1);
    return page;
}

bool register_scene(Scene scene) {
    // The name is copied before `scene` is moved into the map, because both the key and the
    // message below still need it.
    auto name = scene.name;
    if (!registry().emplace(name, std::move(scene)).second)
        vorn::contract_stop("a gallery scene is registered twice: " + name);
    return true;
}

// The pointers refer to values inside the map's nodes, so they stay valid when more scenes are
// registered.
std::vector<const Scene*> scenes() {
    std::vector<const Scene*> out;
    for (const auto& [name, scene] : registry()) out.push_back(&scene);
    return out;
}

const Scene* find_scene(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

vorn::Status shoot(const Scene& scene, vorn_qt::VirtualClock& clock, bool dark,
                   std::optional<std::chrono::milliseconds> after, const std::filesystem::path& png) {
    // The mode is set before build() because scenes copy theme colours into their palettes while
    // building.
    theme::Theme::global().set_mode_now(dark ? theme::ThemeMode::Dark : theme::ThemeMode::Light);
    auto root = scene.build();
    if (!root) return vorn::fail(vorn::ErrorKind::Other, "scene " + scene.name + " built nothing");
    root->ensurePolished();
    // A size chosen by the scene is kept; only a widget with an empty size is fitted to its
    // contents.
    if (root->size().isEmpty()) root->adjustSize();
    root->show();
    QCoreApplication::processEvents();
    // Small steps, so that animations see the frames between and posted events run in order.
    const auto total = after.value_or(scene.settle);
    for (std::chrono::milliseconds done{0}; done < total;) {
        // The last step is cut to what remains, so the clock moves by exactly `total`: 300 ms is
        // 18 steps of 16 ms and one of 12. A total of zero skips the loop.
        const auto step = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(16), total - done);
        clock.advance(step);
        done += step;
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    if (!root->grab().save(QString::fromStdString(png.string()), "PNG"))
        return vorn::fail(vorn::ErrorKind::Other, "the shot could not be written: " + png.string());
    return {};
}

}  // namespace vorn_widgets::gallery
