// The properties pane's table, image and page sections in a window on a real document in the real worker:
// what their controls change is in the document the engine writes, controls whose state this engine never
// pushes are greyed out with their reason, and screenshots keep the pane on a table and on an image, light
// and dark.
#include <chrono>
#include <string>
#include <vector>

#include "vorn-doc/props/pane_test_window.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_doc::props {
namespace {

namespace input = vorn_lok::view::input;
using namespace std::chrono;
using testing::kPaneDeadline;
using vorn_doc::testing::count_of;
using vorn_widgets::buttons::Pressable;

// The cursor starts in the table's first cell.
constexpr const char* kTableAtStart =
    "<table:table table:name=\"T1\"><table:table-column table:number-columns-repeated=\"2\"/>"
    "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
    "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>"
    "</table:table><text:p>After.</text:p>";

// A 4 cm by 2 cm picture at the start of the first paragraph, as a character.
constexpr const char* kPictureAtStart =
    "<text:p><draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " draw:name=\"Picture\" text:anchor-type=\"as-char\""
    " svg:width=\"4cm\" svg:height=\"2cm\"><draw:image><office:binary-data>"
    "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEklEQVR4nGP4z8CAFWEXJUsCAFpeH+EeQoQoAAAAAElFTkSuQmCC"
    "</office:binary-data></draw:image></draw:frame>Beside the picture.</text:p>";

class ObjectsOnEngine : public testing::PaneOnEngine {
  protected:
    bool enabled(const char* id) {
        auto* p = find<Pressable>(id);
        return p && p->mode() == Pressable::Mode::Active;
    }
    // Clicks the control once it can be used.
    void click(const char* id) {
        ASSERT_TRUE(wait_until([&] { return enabled(id); }, seconds(30))) << id;
        vorn_qt::testing::click(find(id));
    }
    void shots(const std::string& name) {
        shoot(name + "-light.png", false);
        shoot(name + "-dark.png", true);
    }
    std::string toasts() const {
        std::string all;
        for (const auto& t : toaster_->toasts())
            all += t.toast.message.toStdString() + ": " + t.toast.detail.value_or("").toStdString() + "\n";
        return all;
    }
};

TEST_F(ObjectsOnEngine, TheTableSectionInsertsARowAndMergesTheSelectedCells) {
    auto& tab = open("table.fodt", kTableAtStart);
    ASSERT_TRUE(wait_until([&] { return find("table.row_below") != nullptr; }, kPaneDeadline))
        << pane_->props().state(".uno:DeleteTable").value_or("none");
    // One cell: nothing to merge.
    EXPECT_TRUE(wait_until([&] { return find("table.merge-why") != nullptr; }, seconds(30)));
    auto* heading = find<vorn_widgets::buttons::ToggleButton>("table.repeat_heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->mode(), Pressable::Mode::Disabled);
    EXPECT_EQ(heading->toolTip().toStdString(),
              "The repeated heading row cannot be read with LibreOffice 25.2");
    shots("props-table");

    click("table.row_below");
    ASSERT_TRUE(applied(tab));
    EXPECT_EQ(count_of(flat_of(tab), "<table:table-row"), 2u);

    ASSERT_TRUE(tab.view->run_command("table.select", {}));  // the whole table, as a drag over it would
    ASSERT_TRUE(applied(tab));
    click("table.merge");
    ASSERT_TRUE(applied(tab));
    const std::string flat = flat_of(tab);
    // The four cells are one now: fewer cells, or one spanning the others.
    EXPECT_TRUE(count_of(flat, "<table:table-cell") == 1 ||
                count_of(flat, "number-columns-spanned=\"2\"") == 1)
        << flat;
    EXPECT_TRUE(toaster_->toasts().empty()) << toasts();
}

TEST_F(ObjectsOnEngine, ASelectedImageShowsItsSizeAndTakesAnotherWrapFromTheImageSection) {
    auto& tab = open("image.fodt", kPictureAtStart);
    const auto page = tab.view->pages.at(0);
    const std::int32_t x = page.x + 1134 + 600;  // inside the picture at the body's top left corner
    const std::int32_t y = page.y + 1134 + 300;
    tab.view->push_input(input::Mouse{0, x, y, 1, 1, 0});
    tab.view->push_input(input::Mouse{1, x, y, 1, 1, 0});
    ASSERT_TRUE(wait_until([&] { return pane_->shown_sections() == std::vector<Section>{Section::Image}; },
                           kPaneDeadline));
    auto width = [&] { return find<vorn_widgets::forms::NumberInput>("doc-props-extent-false"); };
    ASSERT_TRUE(wait_until([&] { return width() && width()->text_input()->text() == "4.00"; }, seconds(30)));
    EXPECT_FALSE(enabled("image.anchor_page"));
    EXPECT_FALSE(enabled("image.crop"));
    shots("props-image");

    // A picture set as a character has no wrap; the anchor toggles cannot show theirs here, so the view
    // anchors it.
    ASSERT_TRUE(tab.view->run_command("image.anchor_paragraph", {}));
    ASSERT_TRUE(applied(tab));
    click("image.wrap_through");
    ASSERT_TRUE(applied(tab));
    EXPECT_NE(flat_of(tab).find("style:wrap=\"run-through\""), std::string::npos);
    // (Selecting the image makes the view toast that it read no selection text: not the pane's.)
    EXPECT_EQ(toasts().find("image."), std::string::npos) << toasts();
}

TEST_F(ObjectsOnEngine, ThePageSectionSetsTwoColumnsAndGreysOutTheMarginsThisEngineCannotRead) {
    auto& tab = open("page.fodt", "<text:p>One page.</text:p>");
    click("doc-props-columns-2");
    ASSERT_TRUE(applied(tab));
    EXPECT_NE(flat_of(tab).find("fo:column-count=\"2\""), std::string::npos);
    EXPECT_NE(find("doc-props-page.margins_ul-false-why"), nullptr);
    EXPECT_NE(find("doc-props-paper-why"), nullptr);
    EXPECT_TRUE(toaster_->toasts().empty()) << toasts();
}

}  // namespace
}  // namespace vorn_doc::props
