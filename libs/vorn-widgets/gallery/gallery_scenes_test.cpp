// Every scene of the gallery written as a PNG in light and dark, through the program's own shot path, to the
// build folder's screenshots/ for a person to look at.
#include <QImage>

#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;

namespace {

class GalleryScenes : public test::KitTest {};

// Whether an image has more than one colour (something was drawn on the background).
bool drawn(const std::filesystem::path& file) {
    QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first) return true;
    return false;
}

TEST_F(GalleryScenes, EverySceneIsWrittenInLightAndDark) {
    const auto dir = vorn_qt::testing::screenshot_dir();
    ASSERT_FALSE(gallery::scenes().empty());
    for (const auto* scene : gallery::scenes()) {
        for (bool dark : {false, true}) {
            const auto png = dir / ("scene-" + scene->name + (dark ? "-dark.png" : "-light.png"));
            auto shot = gallery::shoot(*scene, clock_, dark, std::nullopt, png);
            ASSERT_TRUE(shot.has_value()) << scene->name << ": " << shot.error().message;
            EXPECT_TRUE(drawn(png)) << png;
        }
    }
}

}  // namespace
