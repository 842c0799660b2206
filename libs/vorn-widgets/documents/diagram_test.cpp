#include "vorn-widgets/documents/diagram.hpp"

#include <QLabel>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::documents::diagram {
namespace {

constexpr const char* flowchart = "graph TD\n  A[Start] --> B{Ready?}\n  B --> C[Done]\n  B --> A";
constexpr const char* sequence = "sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi";

class DiagramTest : public test::KitTest {
  protected:
    void settle(Diagram& diagram) {
        diagram.show();
        ASSERT_TRUE(wait_until(
            [&] {
                diagram.update();
                return diagram.state() != primitives::HeldPoll::Pending;
            },
            std::chrono::seconds(60)));
    }
};

int differing_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST_F(DiagramTest, FlowchartsAndSequenceDiagramsRenderWithTheirArrowheads) {
    for (const char* source : {flowchart, sequence}) {
        const DrawRequest request = draw_request(source, 2.0, theme::Theme::global());
        std::expected<std::string, std::string> svg = diagram_svg(request);
        ASSERT_TRUE(svg.has_value()) << svg.error();
        EXPECT_EQ(svg->find("var("), std::string::npos) << *svg;
        EXPECT_EQ(svg->find("@import"), std::string::npos);
        ASSERT_NE(svg->find("marker-end="), std::string::npos);

        std::expected<QImage, std::string> image = rasterise(*svg, 2.0);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->devicePixelRatio(), 2.0);
        EXPECT_GT(image->width(), 100);
        // The same drawing with its arrowheads taken away differs: the markers were drawn.
        const std::string bare = std::regex_replace(*svg, std::regex(R"( marker-end="[^"]*")"), "");
        std::expected<QImage, std::string> without = rasterise(bare, 2.0);
        ASSERT_TRUE(without.has_value());
        EXPECT_GT(differing_pixels(*image, *without), 20) << source;
    }
}

TEST_F(DiagramTest, ADiagramShowsAtItsOwnSizeAndTwinsShareOneDrawing) {
    Diagram diagram("diagram-1", flowchart);
    settle(diagram);
    ASSERT_EQ(diagram.state(), primitives::HeldPoll::Ready);
    const QSize size = diagram.sizeHint();
    EXPECT_GT(size.width(), 50);
    EXPECT_GT(size.height(), 100);
    // Narrower than the drawing: scaled down with its proportions kept.
    EXPECT_NEAR(diagram.heightForWidth(size.width() / 2), size.height() / 2, 2);
    EXPECT_EQ(diagram.heightForWidth(size.width() * 2), size.height());

    Diagram twin("diagram-2", flowchart);
    EXPECT_EQ(twin.state(), primitives::HeldPoll::Ready);
    const std::string key =
        fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", twin.request().source, twin.request().background,
                    twin.request().foreground, twin.request().scale, twin.request().dark);
    EXPECT_EQ(primitives::loads_started("diagram", key), 1u);

    if (const char* out = std::getenv("VORN_DIAGRAM_PNG")) {
        diagram.resize(diagram.sizeHint());
        diagram.grab().save(QString::fromUtf8(out));
    }
}

TEST_F(DiagramTest, TheDarkAppearanceAsksForANewDrawingInItsColours) {
    const DrawRequest light = draw_request(flowchart, 1.0, theme::Theme::global());
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    const DrawRequest dark = draw_request(flowchart, 1.0, theme::Theme::global());
    EXPECT_TRUE(dark.dark);
    EXPECT_FALSE(light.dark);
    EXPECT_NE(dark.background, light.background);
    EXPECT_NE(dark.foreground, light.foreground);
    Diagram diagram("diagram-dark", flowchart);
    settle(diagram);
    ASSERT_EQ(diagram.state(), primitives::HeldPoll::Ready);
    if (const char* out = std::getenv("VORN_DIAGRAM_DARK_PNG")) {
        diagram.resize(diagram.sizeHint());
        diagram.grab().save(QString::fromUtf8(out));
    }
}

TEST_F(DiagramTest, ADiagramTheLibraryRefusesShowsTheMessageAboveItsSource) {
    // The renderer does not take a header ending in ";": the box shows its message and the text as written.
    const std::string source = "graph TD;\n  A-->B";
    Diagram diagram("diagram-bad", source);
    settle(diagram);
    ASSERT_EQ(diagram.state(), primitives::HeldPoll::Failed);
    auto* message = diagram.findChild<QLabel*>("error");
    auto* shown = diagram.findChild<QLabel*>("source");
    ASSERT_TRUE(message && shown);
    EXPECT_TRUE(message->text().contains("graph TD;")) << message->text().toStdString();
    EXPECT_EQ(shown->text().toStdString(), source);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), theme::Theme::global().palette.danger.qcolor());
    EXPECT_GT(diagram.sizeHint().height(), 30);
    if (const char* out = std::getenv("VORN_DIAGRAM_ERROR_PNG")) {
        diagram.resize(420, diagram.heightForWidth(420));
        diagram.grab().save(QString::fromUtf8(out));
    }
}

TEST_F(DiagramTest, RequestColoursAreSixLowerCaseDigitsAndTheScaleIsRounded) {
    EXPECT_EQ(colour_text(theme::hex("#FFFFFF")), "#ffffff");
    EXPECT_EQ(colour_text(theme::hex("#12AB3480")), "#12ab34");
    const theme::Theme& theme = theme::Theme::global();
    EXPECT_EQ(draw_request("x", 1.256, theme).scale, 126u);
    EXPECT_EQ(draw_request("x", -1.0, theme).scale, 0u);
}

}  // namespace
}  // namespace vorn_widgets::documents::diagram
