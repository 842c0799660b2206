/*
 * Drives a shown picker as a user would, with search text, keys and mouse events, then reads the
 * outcome from the finder's grid and cursor and from the texts handed to the pick handler. The
 * fixture builds a new picker before each test, with a handler that appends to `picked`. Glyph
 * positions hold only for the current query, so tests look a name up after the search and before
 * they act on it.
 */
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

#include <memory>
#include <vector>

#include "vorn-widgets/forms/emoji_catalogue.hpp"
#include "vorn-widgets/forms/glyphs.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/picks.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll.hpp"

namespace vorn_widgets::forms::glyphs {
namespace {

using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;

class EmojiPickerTest : public test::KitTest {
  protected:
    std::unique_ptr<EmojiPicker> picker;
    std::vector<QString> picked;

    void SetUp() override {
        KitTest::SetUp();
        picker = std::make_unique<EmojiPicker>("emoji");
        picker->on_pick([this](const QString& e) { picked.push_back(e); });
        picker->show();
        // Lets the show and layout events run first, since the tests send clicks by geometry.
        QApplication::processEvents();
    }
    picks::GlyphFinder* finder() const { return picker->finder(); }
    // The outer `finder()` is the picker's glyph finder; the inner one gives access to its parts,
    // here the search field and elsewhere the scroll area.
    text::TextInput* input() const { return finder()->finder().input; }
    void search(const char* text) { input()->set_text(text); }
    // The shown index of the entry with this name.
    std::size_t shown(std::string_view name) const {
        const auto& m = picker->matches();
        for (std::size_t k = 0; k < m.size(); ++k)
            if (emoji::catalogue()[m[k]].name == name) return k;
        // A non-fatal failure: the test is marked failed but goes on with position 0.
        ADD_FAILURE() << name << " is not shown";
        return 0;
    }
    // Finds the row that holds position `i` and aims at the middle of its cell. The cell size is
    // in rem, taken as 16 px, and headings count as rows of the same height. With 2 rem cells and
    // no heading, position 10 lies in row 1, column 2, so the click lands at (80, 48).
    void click_glyph(std::size_t i) {
        auto* cells = finder()->cells();
        const auto& rows = finder()->grid().rows;
        const qreal c = finder()->grid().cell_size * 16;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].is_glyphs() && rows[r].start <= i && i < rows[r].end) {
                const QPointF at((i - rows[r].start) * c + c / 2, r * c + c / 2);
                // The release reports no button held, because the left one is already up by then.
                for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent e(type, at, cells->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                    QApplication::sendEvent(cells, &e);
                }
            }
    }
};

TEST_F(EmojiPickerTest, WithoutAQueryTheNineGroupsShowUnderTheirHeadings) {
    const auto& rows = finder()->grid().rows;
    // Nine headings plus 243 rows of glyphs; a group starts on a new row, so its last row may be
    // partly filled.
    EXPECT_EQ(rows.size(), 252u);
    EXPECT_EQ(rows.front(), picks::GridRow::title("Smileys & Emotion"));
    EXPECT_EQ(finder()->glyph_count(), 1914u);
    EXPECT_EQ(finder()->grid().names.front(), "grinning face");
    int headings = 0;
    QString last;
    for (const auto& r : rows)
        if (!r.is_glyphs()) ++headings, last = r.heading;
    EXPECT_EQ(headings, 9);
    EXPECT_EQ(last, "Flags");
}

TEST_F(EmojiPickerTest, SmileFindsTheGrinningFaceWithSmilingEyesAndAClickHandsBackItsText) {
    search("smile");
    EXPECT_EQ(finder()->query(), "smile");
    ASSERT_FALSE(finder()->grid().rows.empty());
    EXPECT_TRUE(finder()->grid().rows.front().is_glyphs()) << "one section without heading";
    const std::size_t at = shown("grinning face with smiling eyes");
    click_glyph(at);
    EXPECT_EQ(picked, std::vector<QString>{"😄"});
    // The message joins the id given in `SetUp`, "emoji", with the entry's name; one click must
    // log it once.
    EXPECT_EQ(
        logged("emoji picker emoji: grinning face with smiling eyes", "vorn_widgets::forms::glyphs").size(),
        1u);
    EXPECT_EQ(finder()->cursor(), at);
}

TEST_F(EmojiPickerTest, KeysMoveFromTheFieldThroughTheGridAndPick) {
    search("smile");
    const std::size_t target = shown("grinning face with smiling eyes");
    // The steps below need the target in the first row, since they reach it with "right" alone,
    // starting from position 0.
    ASSERT_LT(target, 8u) << "in the first row";
    EXPECT_TRUE(send_keys(input(), "down"));
    EXPECT_TRUE(finder()->cells()->hasFocus()) << "Down in the field moves to the grid";
    for (std::size_t i = 0; i < target; ++i) send_keys(finder()->cells(), "right");
    EXPECT_EQ(finder()->cursor(), target);
    // With at most eight matches there is a single row, so "down" has nowhere to go.
    ASSERT_LE(finder()->glyph_count(), 8u);
    send_keys(finder()->cells(), "down");
    EXPECT_EQ(finder()->cursor(), target) << "down in the last row does not move";
    send_keys(finder()->cells(), "enter");
    EXPECT_EQ(picked, std::vector<QString>{"😄"});
    // A changed query puts the cursor back at 0. Two steps right reach 2, and one row of eight
    // columns down gives 10.
    search("face");
    send_keys(input(), "down");
    send_keys(finder()->cells(), "right right down");
    EXPECT_EQ(finder()->cursor(), 10u) << "down keeps the column";
    send_keys(finder()->cells(), "space");
    EXPECT_EQ(picked.size(), 2u);
}

TEST_F(EmojiPickerTest, EnterInTheFieldPicksTheFirstMatchAfterTheQueryChanged) {
    search("grinning");
    // Picking by position also moves the cursor to 2. It calls the handler as well, so the list is
    // emptied before the part that counts picks.
    finder()->pick(2);
    picked.clear();
    search("  GRINNING ");
    EXPECT_EQ(finder()->cursor(), 2u) << "the same query in other case and spacing keeps the cursor";
    // This is a different query after normalising, so the cursor returns to the first glyph, and
    // that is the one Enter picks.
    search("grinning face with");
    EXPECT_EQ(finder()->cursor(), 0u);
    EXPECT_TRUE(send_keys(input(), "enter"));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.front(), QString::fromUtf8(emoji::catalogue()[picker->matches().front()].emoji.data()));
}

TEST_F(EmojiPickerTest, NoMatchShowsTheEmptyTextAndLeavesDownAndEnterToTheField) {
    search("qqzzxx");
    EXPECT_EQ(finder()->glyph_count(), 0u);
    // Without glyphs there is no cell widget at all, so callers must check for null before they
    // use `cells()`.
    EXPECT_EQ(finder()->cells(), nullptr);
    EXPECT_TRUE(finder()->empty_label()->isVisible());
    EXPECT_EQ(finder()->empty_label()->text(), "No emoji match");
    send_keys(input(), "down");
    send_keys(input(), "enter");
    EXPECT_TRUE(input()->hasFocus());
    EXPECT_TRUE(picked.empty());
}

TEST_F(EmojiPickerTest, TheSelectedEmojiIsMarkedOnlyWhileItIsShown) {
    picker->selected(QString("😄"));
    EXPECT_EQ(finder()->grid().selected, shown("grinning face with smiling eyes"));
    search("cat");
    EXPECT_EQ(finder()->grid().selected, std::nullopt);
    // The search shows the plain waving hand, but the comparison takes the whole text, skin tone
    // included, so the base glyph is not marked in the variant's place.
    picker->selected(QString("👋🏻"));
    search("waving");
    EXPECT_EQ(finder()->grid().selected, std::nullopt) << "a variant is never shown";
}

TEST_F(EmojiPickerTest, DensitySetsTheCellAndWidthTheGridStays280High) {
    // The width is eight columns of the cell in pixels: 8 × 1.75 × 16 = 224, 8 × 2 × 16 = 256 and
    // 8 × 2.25 × 16 = 288.
    for (auto [density, width] : {std::pair{theme::Density::Compact, 224},
                                  {theme::Density::Regular, 256},
                                  {theme::Density::Comfortable, 288}}) {
        theme::Theme::global().density = density;
        // The picker rebuilds on this signal, not on the assignment, so the test has to emit it
        // before it measures.
        Q_EMIT theme::Theme::global().changed();
        EXPECT_EQ(finder()->width(), width);
        EXPECT_EQ(finder()->finder().scroll->height(), 280);
    }
}

TEST_F(EmojiPickerTest, CellsAreAccessibleListItemsWithNamesAndStates) {
    picker->selected(QString("😄"));
    search("smile");
    auto* grid = QAccessible::queryAccessibleInterface(finder()->cells());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::List);
    EXPECT_EQ(grid->childCount(), int(finder()->glyph_count()));
    const int at = int(shown("grinning face with smiling eyes"));
    // Accessible children are numbered by shown position, the same index that `shown` returns.
    auto* cell = grid->child(at);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::ListItem);
    EXPECT_EQ(cell->text(QAccessible::Name), "grinning face with smiling eyes");
    EXPECT_TRUE(cell->state().selected);
    EXPECT_EQ(grid->indexOfChild(cell), at);
    // The press action must end in the same handler as a click or Enter.
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked, std::vector<QString>{"😄"});
    auto* field = QAccessible::queryAccessibleInterface(input());
    EXPECT_EQ(field->text(QAccessible::Name), "Search emoji");
}

TEST_F(EmojiPickerTest, ACellsTooltipIsTheEmojisName) {
    search("smile");
    auto* cells = finder()->cells();
    const qreal c = finder()->grid().cell_size * 16;
    // The middle of the second cell in the first row: with 32 px cells that is (48, 16), position
    // 1.
    const QPoint at(int(c * 1.5), int(c / 2));
    QHelpEvent help(QEvent::ToolTip, at, cells->mapToGlobal(at));
    QApplication::sendEvent(cells, &help);
    // The kit's bubble, not Qt's own tip.
    EXPECT_FALSE(QToolTip::isVisible());
    auto* bubble = cells->window()->findChild<QWidget*>("tooltip-raised");
    ASSERT_NE(bubble, nullptr);
    auto* label = bubble->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "grinning face with smiling eyes");
}

TEST_F(EmojiPickerTest, MovingTheCursorScrollsItsRowIntoView) {
    send_keys(input(), "down");
    const qreal before = finder()->finder().scroll->offset().y();
    // Twelve rows of 32 px make 384 px, more than the 280 px view, so the grid has to scroll. The
    // offset falls below its earlier value as the content moves up.
    for (int i = 0; i < 12; ++i) send_keys(finder()->cells(), "down");
    EXPECT_LT(finder()->finder().scroll->offset().y(), before);
    search("a");
    EXPECT_EQ(finder()->finder().scroll->offset().y(), 0) << "a new search starts at the top";
}

}  // namespace
}  // namespace vorn_widgets::forms::glyphs
