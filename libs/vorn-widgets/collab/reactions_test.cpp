// Reaction chips and the reaction picker: what a click and a pick report, counts, the add button's
// presence, highlighting and wrapping.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/collab/reactions.hpp"
#include "vorn-widgets/forms/glyphs.hpp"
#include "vorn-widgets/forms/picks.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/overlays/popover.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::collab::reactions;
using vorn_platform::logging::Level;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;

namespace {
// Shows a reaction row in a small window, acts on it by mouse, keys or direct calls, and compares
// the emoji that its handler collected. The handler only records, so a count that stays put after
// clicks shows that the row leaves its data alone. Picks go through the popover's panel, which is
// searched only once it is open; there the quick set and the full picker must both report plain
// emoji text.
class ReactionsTest : public test::KitTest {};

const QString thumbs = QStringLiteral("\U0001F44D");
const QString heart = QStringLiteral("\u2764\uFE0F");

// One reaction of the user's own and one with a count of zero, so both values of the flag and the
// zero case are covered at once.
std::vector<Reaction> some() { return {{thumbs, 3, true}, {heart, 0, false}}; }

struct ShownRow {
    QWidget window;
    Reactions* row;
    std::vector<QString> toggles;
    ShownRow(std::vector<Reaction> reactions, bool handler, int width = 300) {
        auto* column = new QVBoxLayout(&window);
        row = new Reactions("reactions-0", std::move(reactions), &window);
        // The lambda stores this object's address, which holds because the QWidget member makes
        // the struct neither copyable nor movable.
        if (handler) row->on_toggle([this](const QString& e) { toggles.push_back(e); });
        column->addWidget(row);
        // The stretch takes the spare height, so the row is not pulled taller than it needs.
        column->addStretch(1);
        window.resize(width, 200);
        window.show();
        QApplication::processEvents();
    }
};

TEST_F(ReactionsTest, ClickingAChipReportsItsEmojiEveryTime) {
    ShownRow s(some(), true);
    QTest::mouseClick(s.row->chip(1), Qt::LeftButton);
    // A second click on the same chip reports the same emoji again; the row keeps no on or off
    // state between clicks.
    QTest::mouseClick(s.row->chip(1), Qt::LeftButton);
    EXPECT_EQ(s.toggles, (std::vector<QString>{heart, heart})) << "adding or removing is the owner's choice";
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::collab::reactions",
                           "reactions: toggle " + heart.toStdString()));
    EXPECT_EQ(s.row->chip(0)->reaction().count, 3u) << "the row changes no count itself";
}

TEST_F(ReactionsTest, ChipsShowEveryCountAndTheirOrderAndMarkTheUsersOwn) {
    ShownRow s(some(), false);
    ASSERT_EQ(s.row->chip_count(), 2u);
    EXPECT_EQ(s.row->chip(0)->objectName(), "reaction-" + thumbs);
    EXPECT_EQ(s.row->chip(0)->count_text(), "3");
    EXPECT_EQ(s.row->chip(1)->count_text(), "0") << "a zero count is still shown";
    auto* mine = QAccessible::queryAccessibleInterface(s.row->chip(0));
    EXPECT_TRUE(mine->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(s.row->chip(1))->state().checked);
    // Tab reaches the chip, while a click does not move the focus to it.
    EXPECT_EQ(s.row->chip(0)->focusPolicy(), Qt::TabFocus);
}

TEST_F(ReactionsTest, TheAddButtonShowsOnlyWithAToggleHandler) {
    struct Case {
        bool handler;
        std::vector<Reaction> reactions;
        bool picker;
    };
    const Case cases[] = {{true, {}, true}, {false, {}, false}, {true, some(), true}, {false, some(), false}};
    for (const auto& c : cases) {
        ShownRow s(c.reactions, c.handler);
        EXPECT_EQ(s.row->picker() != nullptr, c.picker) << c.handler << " " << c.reactions.size();
        if (!c.handler) {
            // chip() throws on an index out of range, and an empty row has no chip to click.
            if (s.row->chip_count()) QTest::mouseClick(s.row->chip(0), Qt::LeftButton);
            EXPECT_TRUE(s.toggles.empty()) << "without a handler a chip takes no click";
        }
    }
}

TEST_F(ReactionsTest, TheQuickSetPicksTheSameTextAsTheChipsAndLeavesThePopoverOpen) {
    ShownRow s({}, true);
    auto* pop = s.row->picker();
    EXPECT_TRUE(static_cast<buttons::Button*>(pop->trigger())->label().isEmpty());
    // Emits the trigger's signal directly, so opening does not depend on where the button lies.
    Q_EMIT static_cast<buttons::Button*>(pop->trigger())->clicked();
    ASSERT_TRUE(pop->is_open());
    auto* quick = find_by_id(pop->panel(), ("quick-" + heart).toStdString());
    ASSERT_NE(quick, nullptr);
    QTest::mouseClick(quick, Qt::LeftButton);
    ASSERT_EQ(s.toggles.size(), 1u);
    EXPECT_EQ(s.toggles[0], QString::fromUcs4(U"\u2764\uFE0F")) << "two code points, the selector kept";
    EXPECT_TRUE(pop->is_open()) << "a pick does not close the popover";
}

TEST_F(ReactionsTest, ManyChipsWrapOntoNewLines) {
    std::vector<Reaction> many;
    // Six single and six doubled emoji make twelve chips with distinct names, too wide together
    // for a window of 160.
    for (const QString& e : quick_set) many.push_back({e, 12, false});
    for (const QString& e : quick_set) many.push_back({e + e, 7, false});
    ShownRow s(many, true, 160);
    const int first_line = s.row->chip(0)->y();
    EXPECT_GT(s.row->chip(many.size() - 1)->y(), first_line);
    for (std::size_t i = 0; i < many.size(); ++i)
        EXPECT_LE(s.row->chip(i)->geometry().right(), s.row->width()) << i;
    // Two lines of chip height h already take 2h + 4 with the gap, so a height above 2h fits a
    // wrapped row.
    EXPECT_GT(s.row->height(), s.row->chip(0)->height() * 2);
}

TEST_F(ReactionsTest, AnEmojiFoundInTheFullPickerIsReportedAsAToggle) {
    ShownRow s({}, true);
    auto* pop = s.row->picker();
    pop->toggle();
    ASSERT_TRUE(pop->is_open());
    auto* all = static_cast<forms::glyphs::EmojiPicker*>(find_by_id(pop->panel(), "all"));
    ASSERT_NE(all, nullptr);
    send_keys(all->finder()->finder().input, "s m i l e");
    ASSERT_EQ(all->finder()->query(), "smile");
    const auto& names = all->finder()->grid().names;
    // Looks the name up in the grid as filtered by the query, because on_pick takes a position in
    // that list, not an emoji.
    const auto at = std::find(names.begin(), names.end(), "grinning face with smiling eyes");
    ASSERT_NE(at, names.end());
    all->finder()->grid().on_pick(static_cast<std::size_t>(at - names.begin()));
    EXPECT_EQ(s.toggles, std::vector<QString>{QStringLiteral("\U0001F604")});
    EXPECT_TRUE(vorn_qt::testing::logged("reactions: toggle \U0001F604").empty())
        << "a pick is reported without the chip's log line";
    EXPECT_TRUE(pop->is_open());
}

}  // namespace
