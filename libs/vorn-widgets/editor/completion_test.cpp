/*
 * Drives a real menu through its setters and inspects the outcome: row widgets, painted pixels,
 * documentation texts and log lines. With an empty query the three sample items rank as SUM,
 * SUMIF, AVERAGE, so row numbers differ from the order in which the items are passed. The tests
 * lean on that difference to tell a row's index from an item's.
 */
#include "vorn-widgets/editor/completion.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>

#include <optional>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

namespace vorn_widgets::editor::hints {
namespace {

using vorn_qt::testing::click;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

class CompletionMenuTest : public test::KitTest {
  protected:
    // Together the items cover a detail with documentation, a detail alone and documentation
    // alone.
    static std::vector<CompletionItem> functions() {
        return {{"SUMIF", "range; criterion", "Totals the cells that meet a criterion.",
                 CompletionKind::Function},
                {"SUM", "number1; number2", std::nullopt, CompletionKind::Function},
                {"AVERAGE", std::nullopt, "The mean of its arguments.", CompletionKind::Function}};
    }
    // Gives null for a row that does not exist, which the tests use to check where the list ends.
    static QWidget* row(CompletionMenu& menu, int i) {
        return menu.findChild<QWidget*>(QString("item-%1").arg(i), Qt::FindChildrenRecursively);
    }
    static QWidget* documentation(CompletionMenu& menu) { return menu.findChild<QWidget*>("documentation"); }
    // The cast is unchecked, so `id` must name one of the panel's two texts, "detail" or "text".
    static std::string text_of(CompletionMenu& menu, const char* id) {
        return static_cast<typography::StyledText*>(find_by_id(documentation(menu), id))->text();
    }
};

TEST_F(CompletionMenuTest, RowsFollowTheRankingAndASelectionPastTheEndMarksTheLastRow) {
    CompletionMenu menu("names", functions());
    // Past the end of three rows, so the mark is expected on row 2.
    menu.set_selected(9);
    menu.show();
    for (int i = 0; i < 3; ++i) ASSERT_NE(row(menu, i), nullptr) << i;
    EXPECT_EQ(row(menu, 3), nullptr);
    EXPECT_EQ(row(menu, 0)->accessibleName(), "SUM");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row(menu, 0))->role(), QAccessible::ListItem);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find_by_id(&menu, "list"))->role(), QAccessible::List);
    EXPECT_EQ(row(menu, 2)->accessibleName(), "AVERAGE");
    EXPECT_EQ(menu.shown_selection(), 2u);

    // The selected row stands on the "active" background, the others on the list's own.
    const QImage last = row(menu, 2)->grab().toImage();
    const QImage first = row(menu, 0)->grab().toImage();
    const QColor active = theme::Theme::global().palette.active.qcolor();
    // At x = 4 and half the height the pixel lies left of the icon, which starts at 8, and away
    // from the rounded corners, so it shows the row's background alone.
    EXPECT_EQ(last.pixelColor(4, last.height() / 2).rgb(), active.rgb());
    EXPECT_NE(first.pixelColor(4, first.height() / 2).rgb(), active.rgb());

    // The marked item, AVERAGE, has documentation but no detail, so the panel shows with its
    // detail line hidden.
    ASSERT_TRUE(documentation(menu)->isVisible());
    EXPECT_EQ(text_of(menu, "text"), "The mean of its arguments.");
    EXPECT_FALSE(find_by_id(documentation(menu), "detail")->isVisible());
}

TEST_F(CompletionMenuTest, TheDocumentationPanelShowsOnlyForASelectedItemWithDocumentation) {
    struct Case {
        std::string query;
        std::size_t selected;
        // An empty `text` means the panel is expected to stay hidden. Where `text` is set,
        // `detail` must be set as well, since both are read below.
        std::optional<std::string> detail, text;
    };
    // The query "sumi" leaves SUMIF alone, because the other two labels have no I.
    for (const Case& c : {Case{"", 0, std::nullopt, std::nullopt},  // SUM: a detail, no documentation
                          Case{"sumi", 0, "range; criterion", "Totals the cells that meet a criterion."},
                          Case{"zzz", 0, std::nullopt, std::nullopt}}) {
        CompletionMenu menu("names", functions());
        menu.set_query(c.query);
        menu.set_selected(c.selected);
        menu.show();
        ASSERT_EQ(documentation(menu)->isVisible(), c.text.has_value()) << c.query;
        if (!c.text) continue;
        EXPECT_EQ(text_of(menu, "text"), *c.text);
        EXPECT_EQ(text_of(menu, "detail"), *c.detail);
    }
}

TEST_F(CompletionMenuTest, NoMatchShowsOnlyTheEmptyLine) {
    CompletionMenu menu("names", functions());
    menu.set_query("zzz");
    menu.show();
    EXPECT_EQ(row(menu, 0), nullptr);
    EXPECT_FALSE(menu.shown_selection());
    auto* empty = find_by_id(&menu, "list/empty");
    ASSERT_TRUE(empty->isVisible());
    auto* line = empty->findChild<typography::StyledText*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "No suggestions");

    menu.set_query("");
    // Holds straight after the call, without the event loop running, because the old line is
    // detached before its deletion is due.
    EXPECT_EQ(menu.findChild<QWidget*>("empty"), nullptr);
    EXPECT_NE(row(menu, 0), nullptr);
}

// Row 0 is selected while row 1 is clicked, so a pick that followed the selection would report
// SUM.
TEST_F(CompletionMenuTest, ClickingARowPicksThatRowsItemNotTheSelectedOne) {
    CompletionMenu menu("names", functions());
    std::vector<std::string> picked;
    menu.set_on_pick([&](const CompletionItem& item) {
        picked.push_back(item.label);
        // This rebuilds the list while the clicked row's release handler is still running, so the
        // row must survive until that handler returns.
        menu.set_items({});  // the host closing the list from its callback
    });
    menu.set_selected(0);
    menu.show();
    click(row(menu, 1));
    EXPECT_EQ(picked, std::vector<std::string>{"SUMIF"});
    EXPECT_EQ(logged("completion: SUMIF", "vorn_widgets::editor::hints").size(), 1u);
}

TEST_F(CompletionMenuTest, RowsWithoutAPickHandlerAreNotClickable) {
    CompletionMenu menu("names", functions());
    menu.show();
    click(row(menu, 1));
    // A pick writes this log line just before calling the handler, so its absence shows that the
    // click got no further.
    EXPECT_TRUE(logged("completion: SUMIF").empty());
}

}  // namespace
}  // namespace vorn_widgets::editor::hints
