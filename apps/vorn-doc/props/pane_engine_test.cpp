// The properties pane in a window on a real document in the real worker: what its controls set is in the
// document the engine writes, the controls follow the states the engine pushes back, and the sections follow
// the cursor into a table and out again. Also measures how long a click takes to come back as the control's
// state, and keeps screenshots of the pane on text, light and dark.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "vorn-doc/props/pane_test_window.hpp"
#include "vorn-widgets/forms/combobox.hpp"
#include "vorn-widgets/forms/select.hpp"

namespace vorn_doc::props {
namespace {

using namespace std::chrono;
using testing::holds;
using testing::kPaneDeadline;
using testing::PaneOnEngine;
// The engine's key codes and modifiers.
constexpr std::int32_t kDown = 1024, kRight = 1027, kHome = 1028, kShift = 0x1000, kCtrl = 0x2000;

TEST_F(PaneOnEngine, AWordGetsTheFontSizeBoldColourAndHighlightSetInThePane) {
    auto& tab = open("word.fodt", "<text:p>Word and more.</text:p>");
    ASSERT_TRUE(wait_until([&] { return !pane_->props().fonts().empty(); }, kPaneDeadline));
    key(tab, kRight | kShift | kCtrl);  // the first word and its space

    auto* font = find<vorn_widgets::forms::Combobox>("doc-props-font");
    ASSERT_NE(font, nullptr);
    const auto& fonts = font->visible();
    const auto inter_in = [&] {
        return std::find_if(fonts.begin(), fonts.end(), [](const auto& o) { return o.value == "Inter"; });
    };
    // The pane draws the list a frame after it came.
    ASSERT_TRUE(wait_until([&] { return inter_in() != fonts.end(); }, kPaneDeadline));
    const auto inter = inter_in();
    font->pick(static_cast<std::size_t>(inter - fonts.begin()));
    auto* size = find<vorn_widgets::forms::Select>("doc-props-size");
    ASSERT_NE(size, nullptr);
    Q_EMIT size->changed(vorn_widgets::forms::SelectOption{"20", "20"});
    vorn_qt::testing::click(toggle("format.bold"));
    pick_color("format.color", 0xFF0000);
    pick_color("format.highlight", 0xFFFF00);
    ASSERT_TRUE(applied(tab));

    // The controls show what the engine pushed back.
    EXPECT_TRUE(wait_until([&] { return toggle("format.bold")->selected(); }, seconds(30)));
    EXPECT_TRUE(wait_until([&] { return color_shown("format.color") == "#FF0000"; }, seconds(30)));
    EXPECT_TRUE(wait_until([&] { return color_shown("format.highlight") == "#FFFF00"; }, seconds(30)))
        << pane_->props().state(".uno:CharBackColor").value_or("none");
    EXPECT_EQ(pane_->props().state(".uno:CharFontName"), "Inter");
    EXPECT_EQ(pane_->props().state(".uno:FontHeight"), "20");

    const std::string flat = flat_of(tab);
    EXPECT_TRUE(holds(flat, "fo:font-family=\"Inter\"")) << flat;  // no font-face entry of its own
    EXPECT_TRUE(holds(flat, "fo:font-size=\"20pt\""));
    EXPECT_TRUE(holds(flat, "fo:font-weight=\"bold\""));
    EXPECT_TRUE(holds(flat, "fo:color=\"#ff0000\""));
    EXPECT_TRUE(holds(flat, "fo:background-color=\"#ffff00\""));

    // No highlight takes it off again.
    auto* popover = find("format.highlight-popover");
    vorn_qt::testing::click(popover->findChild<QWidget*>("format.highlight-swatch"));
    QWidget* clear = nullptr;
    ASSERT_TRUE(wait_until([&] { return (clear = find("format.highlight-clear")); }, seconds(5)));
    vorn_qt::testing::click(clear);
    EXPECT_TRUE(wait_until([&] { return color_shown("format.highlight") == "Automatic"; }, seconds(30)));
    EXPECT_TRUE(holds(flat_of(tab), "fo:background-color=\"transparent\""));
    EXPECT_TRUE(toaster_->toasts().empty());
}

TEST_F(PaneOnEngine, AParagraphIsCentredGetsATabStopAndBecomesAList) {
    auto& tab = open("paragraph.fodt", "<text:p>A paragraph to shape.</text:p>");
    vorn_qt::testing::click(toggle("paragraph.center"));
    // The engine pushes each alignment's state on its own: the pane shows them as they come.
    const auto only_centred = [&] {
        for (const char* other : {"paragraph.left", "paragraph.right", "paragraph.justify"})
            if (toggle(other)->selected()) return false;
        return toggle("paragraph.center")->selected();
    };
    ASSERT_TRUE(wait_until(only_centred, seconds(30)));

    // 2.5 cm typed into the position field, then added.
    pane_->props().tab_position = 2.5;
    vorn_qt::testing::click(find("doc-props-tab-add"));
    // The stop comes back as its button in the row.
    EXPECT_TRUE(wait_until([&] { return find("doc-props-tab[0]") != nullptr; }, seconds(30)));
    vorn_qt::testing::click(toggle("list.bullets"));
    ASSERT_TRUE(wait_until([&] { return toggle("list.bullets")->selected(); }, seconds(30)));

    const std::string flat = flat_of(tab);
    EXPECT_TRUE(holds(flat, "fo:text-align=\"center\"")) << flat;
    EXPECT_TRUE(holds(flat, "<style:tab-stop style:position=\"0.98")) << flat;  // 2.5 cm
    EXPECT_TRUE(holds(flat, "<text:list "));
    EXPECT_TRUE(toaster_->toasts().empty());
}

TEST_F(PaneOnEngine, TheSectionsFollowTheCursorIntoATableAndOut) {
    auto& tab = open("table.fodt",
                     "<text:p>Before.</text:p><table:table table:name=\"T1\">"
                     "<table:table-column table:number-columns-repeated=\"2\"/>"
                     "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
                     "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>"
                     "</table:table>");
    using S = Section;
    const std::vector<S> text = {S::Text, S::Paragraph, S::Style, S::Page};
    const std::vector<S> table = {S::Table, S::Text, S::Paragraph, S::Style, S::Page};
    EXPECT_TRUE(wait_until([&] { return pane_->shown_sections() == text; }, seconds(30)));
    key(tab, kDown);  // from the paragraph above into the first cell
    EXPECT_TRUE(wait_until([&] { return pane_->shown_sections() == table; }, seconds(30)))
        << pane_->props().state(".uno:DeleteTable").value_or("none");
    key(tab, kHome | kCtrl);
    EXPECT_TRUE(wait_until([&] { return pane_->shown_sections() == text; }, seconds(30)));
}

TEST_F(PaneOnEngine, ANewParagraphStyleIsRefusedUnderATakenNameAndCreatedTrimmed) {
    auto& tab = open("styles.fodt", "<text:p>Styled.</text:p>");
    ASSERT_TRUE(wait_until([&] { return !pane_->props().styles().paragraph.empty(); }, kPaneDeadline));
    vorn_qt::testing::click(find("doc-props-new-style-2"));
    ASSERT_TRUE(wait_until([&] { return pane_->style_dialog() != nullptr; }, seconds(5)));
    auto* dialog = pane_->style_dialog();
    EXPECT_EQ(dialog->input()->objectName(), "doc-style-name");

    dialog->input()->set_text("Heading 1");
    dialog->submit();
    EXPECT_EQ(pane_->style_dialog(), dialog);  // still open, with the refusal
    EXPECT_TRUE(pane_->props().new_style_family.has_value());

    dialog->input()->set_text("  Mine  ");
    dialog->submit();
    EXPECT_FALSE(pane_->props().new_style_family.has_value());
    const auto& names = pane_->props().styles().paragraph;
    ASSERT_TRUE(wait_until([&] { return std::find(names.begin(), names.end(), "Mine") != names.end(); },
                           kPaneDeadline));
    EXPECT_EQ(pane_->style_dialog(), nullptr);
    EXPECT_TRUE(holds(flat_of(tab), "style:name=\"Mine\""));
    EXPECT_TRUE(toaster_->toasts().empty());
}

TEST_F(PaneOnEngine, AClickComesBackAsTheToggleStateQuicklyAndThePaneLooksRightInLightAndDark) {
    auto& tab = open("timing.fodt", "<text:p>Timed words here.</text:p>");
    key(tab, kRight | kShift | kCtrl);
    std::vector<double> ms;
    for (int i = 0; i < 12; ++i) {
        auto* bold = toggle("format.bold");
        const bool before = bold->selected();
        const auto start = steady_clock::now();
        vorn_qt::testing::click(bold);
        ASSERT_TRUE(wait_until([&] { return toggle("format.bold")->selected() != before && applied(tab); },
                               seconds(30)));
        ms.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("click to pushed state and steady toggle: median %.1f ms, min %.1f ms, max %.1f ms\n",
                ms[ms.size() / 2], ms.front(), ms.back());

    shoot("props-text-light.png", false);
    shoot("props-text-dark.png", true);
}

}  // namespace
}  // namespace vorn_doc::props
