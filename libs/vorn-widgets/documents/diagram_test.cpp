/*
 * Takes Mermaid sources from request to picture. The lower tests build a request with
 * draw_request, have diagram_svg render it and, for the arrowhead check, compare pixels of what
 * rasterise returns. The widget tests make a Diagram, let settle poll it until it leaves Pending,
 * and then look at its state, size or labels. A request takes its colours from the theme as it
 * stands at that moment, so the order of mode changes and requests matters. Three tests can also
 * save pictures, when an environment variable names a file.
 */
#include "vorn-widgets/documents/diagram.hpp"

#include <QLabel>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/script_engine.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::documents::diagram {
namespace {

constexpr const char* flowchart = "graph TD\n  A[Start] --> B{Ready?}\n  B --> C[Done]\n  B --> A";
constexpr const char* sequence = "sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi";

class DiagramTest : public test::KitTest {
  protected:
    // Polls until the drawing is ready or has failed, for at most 60 seconds. ASSERT_TRUE returns
    // only from this helper, so a caller still has to assert the state itself before it reads
    // sizes or labels.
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

// Images of different sizes give -1, which also fails a "more than this many" check, so a change
// of size cannot pass as a difference in drawing.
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
        // Fatal, because without a marker-end attribute the regex below would remove nothing and
        // comparing the two images would say nothing about arrowheads.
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
    // A drawing of 200 by 300 should answer 150 for a width of 100, give or take 2 for rounding,
    // and still 300 for a width of 400, since extra width does not enlarge it.
    const QSize size = diagram.sizeHint();
    EXPECT_GT(size.width(), 50);
    EXPECT_GT(size.height(), 100);
    // Narrower than the drawing: scaled down with its proportions kept.
    EXPECT_NEAR(diagram.heightForWidth(size.width() / 2), size.height() / 2, 2);
    EXPECT_EQ(diagram.heightForWidth(size.width() * 2), size.height());

    Diagram twin("diagram-2", flowchart);
    // Ready straight from the constructor, with no settle call: the twin finds the drawing that
    // the first widget loaded under the same key.
    EXPECT_EQ(twin.state(), primitives::HeldPoll::Ready);
    // Has to be spelled as the widget spells its own load key: these five request fields in this
    // order, joined by the byte 0x1f. A count of 1 then shows that the second widget started no
    // load.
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
    // Taken before the mode switch, because draw_request reads the colours of the theme as it
    // stands; a later call would give dark colours here too.
    const DrawRequest light = draw_request(flowchart, 1.0, theme::Theme::global());
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    const DrawRequest dark = draw_request(flowchart, 1.0, theme::Theme::global());
    EXPECT_TRUE(dark.dark);
    EXPECT_FALSE(light.dark);
    EXPECT_NE(dark.background, light.background);
    EXPECT_NE(dark.foreground, light.foreground);
    // The renderer is told the appearance along with the colours, and draws on the dark surface.
    const nlohmann::json options = nlohmann::json::parse(renderer_options(dark));
    // Both sides are parsed, so key order and spacing do not count. The doubled braces are literal
    // ones in the format string, and {1} appears twice because the lines take the foreground
    // colour.
    EXPECT_EQ(options, nlohmann::json::parse(
                           fmt::format(R"({{"dark": true, "bg": "{0}", "fg": "{1}", "line": "{1}"}})",
                                       dark.background, dark.foreground)));
    // The fallback is true, so options that leave out "dark" fail here instead of passing as
    // light.
    EXPECT_EQ(nlohmann::json::parse(renderer_options(light)).value("dark", true), false);
    const std::expected<std::string, std::string> svg = diagram_svg(dark);
    ASSERT_TRUE(svg.has_value()) << svg.error();
    EXPECT_NE(svg->find(dark.background), std::string::npos);
    EXPECT_EQ(svg->find(light.background), std::string::npos);
    Diagram diagram("diagram-dark", flowchart);
    settle(diagram);
    ASSERT_EQ(diagram.state(), primitives::HeldPoll::Ready);
    if (const char* out = std::getenv("VORN_DIAGRAM_DARK_PNG")) {
        // On the dark surface, as a rendered page shows it.
        QPalette page = diagram.palette();
        page.setColor(QPalette::Window, theme::Theme::global().palette.surface.qcolor());
        diagram.setPalette(page);
        diagram.setAutoFillBackground(true);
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

// Calls the engine directly with hand-written options, past draw_request, to pin what the renderer
// itself does with them.
TEST_F(DiagramTest, TheDarkFlagPicksTheRenderersDarkPresetUnderTheGivenColours) {
    // Gives the colour that follows "--bg:" in the SVG, so "--bg:#FFFFFF;" yields "#FFFFFF". A
    // failed call or an SVG without the property yields "none", which matches none of the expected
    // colours.
    const auto background = [](const std::string& options) {
        const vorn::Result<std::string> out = [&] {
            QFuture<vorn::Result<std::string>> f = mermaid_engine().call("vornMermaid", {flowchart, options});
            f.waitForFinished();
            return f.result();
        }();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a lambda that returns a string. The next line therefore has to cope with a failed
        // call.
        EXPECT_TRUE(out.has_value());
        const std::string svg = out ? nlohmann::json::parse(*out).value("svg", std::string()) : "";
        std::smatch m;
        return std::regex_search(svg, m, std::regex("--bg:([^;\"]*)")) ? m[1].str() : std::string("none");
    };
    EXPECT_EQ(background(R"({"dark": false})"), "#FFFFFF");
    EXPECT_EQ(background(R"({"dark": true})"), "#18181B");
    EXPECT_EQ(background(R"({"dark": true, "bg": "#123456"})"), "#123456");
}

// What a diagram of each kind comes to: drawn; refused while it was read, with the renderer's own message
// and no log; or read and then not laid out or drawn, with the fixed message and an error in the log.
TEST_F(DiagramTest, EachKindsFailureNamesTheStepThatFailed) {
    enum Outcome { Drawn, Unread, Undrawn };
    struct Row {
        const char* kind;
        const char* source;
        Outcome outcome;
        const char* message = "";  // part of the renderer's message, for Unread
    };
    const Row rows[] = {
        {"flowchart", "flowchart LR\n  A --> B", Drawn},
        {"state", "stateDiagram-v2\n  [*] --> Idle\n  Idle --> [*]", Drawn},
        {"sequence", sequence, Drawn},
        {"class", "classDiagram\n  Animal <|-- Duck\n  Animal : +int age", Drawn},
        {"er", "erDiagram\n  CUSTOMER ||--o{ ORDER : places", Drawn},
        {"xychart", "xychart-beta\n  x-axis [q1, q2]\n  bar [3, 5]", Drawn},
        // These readers pass over a line they do not know.
        {"sequence", "sequenceDiagram\n  Alice->>Bob: Hello\n  not a message", Drawn},
        {"class", "classDiagram\n  Animal <|-- Duck\n  not a member", Drawn},
        {"graph", "graph TD;\n  A --> B", Unread, "Invalid mermaid header: \"graph TD;\""},
        {"unknown", "pie\n  \"a\": 1", Unread, "Invalid mermaid header: \"pie\""},
        {"empty", "", Unread, "Empty mermaid diagram"},
        // A subgraph with an edge to itself reads, but the layout cannot place it.
        {"flowchart", "graph TD\n  subgraph S\n  end\n  S --> S", Undrawn},
        {"state", "stateDiagram-v2\n  state S {\n  }\n  S --> S", Undrawn},
    };
    namespace capture = vorn_platform::logging::capture_log;
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("{}: {}", row.kind, row.source));
        // Emptied for each row, or an error logged by an earlier row would count for the later
        // ones.
        capture::clear();
        const std::expected<std::string, std::string> svg =
            diagram_svg(draw_request(row.source, 1.0, theme::Theme::global()));
        const std::vector<capture::Record> records = capture::records();
        const bool logged = std::ranges::any_of(records, [](const capture::Record& r) {
            return r.level == vorn_platform::logging::Level::Error &&
                   r.target == "vorn_widgets::documents::diagram" &&
                   r.message == "diagram: the renderer failed on a parsed diagram";
        });
        // Checked for all three outcomes, so drawn and unread rows also prove that this error was
        // not logged.
        EXPECT_EQ(logged, row.outcome == Undrawn);
        switch (row.outcome) {
            case Drawn:
                ASSERT_TRUE(svg.has_value()) << svg.error();
                EXPECT_TRUE(svg->starts_with("<svg"));
                break;
            case Unread:
                ASSERT_FALSE(svg.has_value());
                EXPECT_NE(svg.error().find(row.message), std::string::npos) << svg.error();
                break;
            case Undrawn:
                ASSERT_FALSE(svg.has_value());
                EXPECT_EQ(svg.error(), "the Mermaid renderer could not draw this diagram");
                break;
        }
    }
}

TEST_F(DiagramTest, RequestColoursAreSixLowerCaseDigitsAndTheScaleIsRounded) {
    EXPECT_EQ(colour_text(theme::hex("#FFFFFF")), "#ffffff");
    // Eight digits come down to six: the last pair, 80, is dropped and the letters are lowered.
    EXPECT_EQ(colour_text(theme::hex("#12AB3480")), "#12ab34");
    const theme::Theme& theme = theme::Theme::global();
    // The scale is kept in whole hundredths: 1.256 is 125.6 hundredths and rounds to 126, while a
    // negative scale comes out as 0.
    EXPECT_EQ(draw_request("x", 1.256, theme).scale, 126u);
    EXPECT_EQ(draw_request("x", -1.0, theme).scale, 0u);
}

}  // namespace
}  // namespace vorn_widgets::documents::diagram
