/*
 * Checks icons from three sides: the generated names and paths, the rendered pixmaps, and the
 * widget's choice of path, size and colour. Rendering is judged by counting pixels that are not
 * fully transparent, so no reference images are needed. Several tests change process-wide state,
 * the theme's text scale or the asset source, and put it back before they end. The icon's result
 * for an untrusted path is also process-wide, so each failure case needs a path of its own.
 */
#include "vorn-widgets/primitives/icon.hpp"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::primitives;
using vorn_platform::logging::Level;

namespace {

class Icons : public test::KitTest {};

// Pixels with any coverage.
int inked(const QPixmap& pixmap) {
    // One known format with an alpha channel, whatever format the platform's pixmap has.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// Gives the third outcome of a load, an error, for one path; other paths get the kit's answer, so
// the fallback icon still loads.
class Failing final : public vorn_qt::AssetSource {
  public:
    vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const override {
        if (path == "app/broken.svg") return vorn::fail(vorn::ErrorKind::InvalidData, "a short read");
        return Assets().load(path);
    }
    std::vector<std::string> list(std::string_view) const override { return {}; }
};

// Fixed numbers catch an entry that is inserted or moved, which would shift those after it.
TEST(IconNames, NumbersNamesAndPaths) {
    EXPECT_EQ(icon_path(static_cast<IconName>(303)), "icons/x.svg");
    EXPECT_EQ(icon_path(static_cast<IconName>(157)), "icons/image-off.svg");
    EXPECT_EQ(icon_name(static_cast<IconName>(0)), "a-arrow-down");
    EXPECT_EQ(icon_name(static_cast<IconName>(306)), "zoom-out");
    EXPECT_EQ(icon_name(IconName::ArrowDownLeft), "arrow-down-left");
    // These two pairs do not follow the alphabetical order of the enumerators, so sorting the enum
    // would break them.
    EXPECT_LT(static_cast<int>(IconName::ArrowDownLeft), static_cast<int>(IconName::ArrowDown));
    EXPECT_LT(static_cast<int>(IconName::CheckCheck), static_cast<int>(IconName::ChartGantt));
    for (std::uint16_t i = 0; i < icon_count; ++i) {
        auto name = icon_name(static_cast<IconName>(i));
        EXPECT_EQ(icon_path(static_cast<IconName>(i)), "icons/" + std::string(name) + ".svg");
    }
}

TEST_F(Icons, EveryIconLoadsAndRendersAtEverySize) {
    const QColor ink = theme::Theme::global().palette.fg.qcolor();
    for (std::uint16_t i = 0; i < icon_count; ++i) {
        const auto path = icon_path(static_cast<IconName>(i));
        // Checked apart from rendering, so a missing file is told from one that renders to
        // nothing.
        ASSERT_NE(Assets::entry(path), nullptr) << path;
        for (int s = 0; s <= 5; ++s) {
            const int side = static_cast<int>(icon_px(static_cast<IconSize>(s)));
            QPixmap glyph = icon_pixmap(path, side, 1.0, ink);
            ASSERT_FALSE(glyph.isNull()) << path << " at " << side;
            EXPECT_EQ(glyph.width(), side);
            // A valid SVG can still render to an empty picture; a non-null pixmap alone would not
            // show that.
            EXPECT_GT(inked(glyph), 0) << path << " at " << side;
        }
    }
    // Device pixel ratio 2: twice the pixels, same logical size.
    QPixmap sharp = icon_pixmap("icons/x.svg", 16, 2.0, ink);
    // width() counts device pixels, 16 × 2 = 32, and the device-independent size divides by the
    // ratio again.
    EXPECT_EQ(sharp.width(), 32);
    EXPECT_EQ(sharp.deviceIndependentSize().width(), 16);
}

TEST_F(Icons, SizeFollowsTheTextScaleAndTransformsOnlyWhenAsked) {
    Icon icon(IconName::Bold);
    icon.set_size(IconSize::Medium);
    theme::Theme::global().text_scale = 1.25f;
    // Medium is 14, and 14 × 1.25 = 17.5, which the size hint rounds up to 18 so the glyph is not
    // cut off.
    EXPECT_FLOAT_EQ(icon.side(), 17.5f);
    EXPECT_EQ(icon.sizeHint(), QSize(18, 18));
    theme::Theme::global().text_scale = 1.0f;
    EXPECT_FALSE(icon.transformed());
    // A rotation of 0 counts as set, because transformed() asks whether there is a value and not
    // what it is.
    icon.set_rotation(0.0f);
    EXPECT_TRUE(icon.transformed());
    // Cleared first, so the next check depends on the scale alone.
    icon.set_rotation(std::nullopt);
    icon.set_scale(0.5f);
    EXPECT_TRUE(icon.transformed());
    EXPECT_EQ(icon.drawn_color(), theme::Theme::global().palette.fg);
    icon.set_color(theme::Theme::global().palette.accent);
    EXPECT_EQ(icon.drawn_color(), theme::Theme::global().palette.accent);
}

TEST_F(Icons, AnUntrustedPathThatIsMissingIsLoggedOnceAndDrawnAsImageOff) {
    Icon icon("app/nowhere.svg", false);
    // No layout sizes the icon here, and grab() needs an area to paint.
    icon.resize(icon.sizeHint());
    // Each round asks for the path and colour and paints, so the file's state is queried many
    // times; the single log line below shows that the first answer is kept.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(icon.drawn_path(), "icons/image-off.svg");
        EXPECT_EQ(icon.drawn_color(), theme::Theme::global().palette.danger);
        EXPECT_GT(inked(icon.grab()), 0);
    }
    auto lines = vorn_qt::testing::logged("vorn: icon app/nowhere.svg is not in the app's asset source",
                                          "vorn_widgets::primitives::icon");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Level::Error);

    // An untrusted path that does load keeps its own file.
    Icon own("icons/bold.svg", false);
    EXPECT_EQ(own.drawn_path(), "icons/bold.svg");

    vorn_qt::set_asset_source(std::make_shared<Failing>());
    Icon broken("app/broken.svg", false);
    EXPECT_EQ(broken.drawn_path(), "icons/image-off.svg");
    EXPECT_EQ(vorn_qt::testing::logged("vorn: icon app/broken.svg failed to load: a short read").size(), 1u);
    vorn_qt::set_asset_source(std::make_shared<Assets>());
}

TEST_F(Icons, GroupHoverColourWhileTheGroupIsHovered) {
    QWidget row;
    primitives::set_hover_group(&row, "row");
    auto* icon = new Icon(IconName::Pin, &row);
    icon->set_group_hover("row", theme::Theme::global().palette.accent);
    // The second call replaces the first, so `danger` is expected while hovered and not `accent`.
    icon->set_group_hover("row", theme::Theme::global().palette.danger);
    EXPECT_EQ(icon->drawn_color(), theme::Theme::global().palette.fg);
    row.resize(40, 40);
    row.grab();  // first paint: the icon starts watching its group
    // The events are sent by hand and handled before sendEvent() returns, so no real pointer or
    // event loop is needed.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(primitives::group_hovered(&row));
    EXPECT_EQ(icon->drawn_color(), theme::Theme::global().palette.danger);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_EQ(icon->drawn_color(), theme::Theme::global().palette.fg);
    Icon other_group(IconName::Pin);
    other_group.set_group_hover("row", theme::Theme::global().palette.danger);
    EXPECT_EQ(other_group.drawn_color(), theme::Theme::global().palette.fg);  // not inside the group
}

}  // namespace
