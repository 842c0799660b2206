/*
 * Checks menu rows, icon buttons and whole levels by building them straight from model entries and
 * reading back getters, geometry, rendered pixels or reported targets. Expected colours come from
 * the global theme, which some tests change in place before they build their widgets or compute
 * shadows. Pointer behaviour is tested by sending moves and presses to the child widgets of a
 * LevelPanel, whose wiring callbacks append to a local list.
 */
#include "vorn-widgets/menus/draw.hpp"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/menus/bar.hpp"
#include "vorn-widgets/menus/view_test_support.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"
#include "vorn-widgets/typography/inline.hpp"

namespace vorn_widgets::menus::draw {
namespace {

using model::Check;
using model::Choice;
using model::Row;
using primitives::IconName;

class MenuDrawTest : public vorn_widgets::test::KitTest {
  protected:
    // Returns a reference into the global theme, so a palette changed during a test is seen by the
    // next call.
    const theme::Palette& pal() const { return theme::Theme::global().palette; }
};

TEST_F(MenuDrawTest, TheIconSlotShowsTheMarkOfACheckedOrSelectedRowInPlaceOfItsOwnIcon) {
    struct Case {
        const char* name;
        Row row;
        std::optional<IconName> icon;
        // A pointer to a palette member, resolved against the current palette inside the loop
        // instead of being copied when the table is built.
        theme::Hsla theme::Palette::*color;
    };
    // The checked case has both a mark and its own icon, and the mark wins; with the mark off, the
    // own icon comes back, or the slot stays empty if there is none. The unavailable case shows
    // that being unavailable changes the colour but keeps the check.
    const Case cases[] = {
        {"no icon", Row("Plain"), std::nullopt, &theme::Palette::fg_muted},
        {"own icon", Row("Cut").set_icon(IconName::Scissors), IconName::Scissors, &theme::Palette::fg_muted},
        {"unchecked", Row("Ruler").set_kind(Check{false}).set_icon(IconName::Copy), IconName::Copy,
         &theme::Palette::fg_muted},
        {"checked", Row("Ruler").set_kind(Check{true}).set_icon(IconName::Copy), IconName::Check,
         &theme::Palette::fg},
        {"selected", Row("100 %").set_kind(Choice{true}), IconName::Dot, &theme::Palette::fg},
        {"not selected", Row("Page Width").set_kind(Choice{false}), std::nullopt, &theme::Palette::fg_muted},
        {"unavailable", Row("Marks").set_kind(Check{true}).set_unavailable(true), IconName::Check,
         &theme::Palette::fg_disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRow row(c.row, 0, false);
        EXPECT_EQ(row.slot_icon(), c.icon);
        EXPECT_EQ(row.slot_color(), pal().*c.color);
    }
}

TEST_F(MenuDrawTest, LabelsLineUpWhetherOrNotARowHasAnIcon) {
    MenuRow plain(Row("Plain"), 0, false);
    MenuRow with_icon(Row("Cut").set_icon(IconName::Scissors), 1, false);
    plain.resize(240, plain.sizeHint().height());
    with_icon.resize(240, with_icon.sizeHint().height());
    EXPECT_EQ(plain.label_rect().left(), with_icon.label_rect().left());
    // The label starts at 30 px: 8 before the icon slot, 14 for the slot and 8 after it, with the
    // slot kept even when it is empty.
    EXPECT_EQ(plain.label_rect().left(), 8 + 14 + 8);
}

TEST_F(MenuDrawTest, ALongLabelEndsInAnEllipsisAndLeavesTheCaptionAndArrowInTheRow) {
    model::Menu sub;
    sub.item(Row("Inner"));
    MenuRow row(Row("A very long label that cannot fit in the narrow menu row at all")
                    .set_caption("secondary-shift-p")
                    .set_kind(model::Submenu{sub}),
                0, false);
    row.resize(220, row.sizeHint().height());
    // Qt holds back the resize event of a hidden widget until it is shown, so the caption's
    // geometry is read only after this call.
    row.show();
    EXPECT_TRUE(row.shown_label().endsWith(QChar(0x2026)));
    ASSERT_NE(row.caption(), nullptr);
    // The label's rectangle is in floating point, so its right() is the true edge and may equal
    // the caption's left without overlapping it.
    EXPECT_LE(row.label_rect().right(), row.caption()->geometry().left());
    // The arrow (14 px) and the right padding (8 px) follow the caption.
    EXPECT_LE(row.caption()->geometry().right(), 220 - 8 - 14 - 8);
    // Guards against a long label being accommodated by pushing the caption out of the row on the
    // left.
    EXPECT_GE(row.caption()->geometry().left(), 0);
}

TEST_F(MenuDrawTest, RowsAndButtonsFollowTheDensity) {
    const std::pair<theme::Density, int> cases[] = {
        {theme::Density::Compact, 24}, {theme::Density::Regular, 28}, {theme::Density::Comfortable, 32}};
    for (auto [density, px] : cases) {
        // The density is set before the row and button are built, so this covers new widgets and
        // not a change under existing ones.
        theme::Theme::global().density = density;
        MenuRow row(Row("Save"), 0, false);
        MenuButton button(Row("Cut").set_icon(IconName::Scissors), 0, 0, false);
        EXPECT_EQ(row.sizeHint().height(), px);
        EXPECT_EQ(button.sizeHint().height(), px);
    }
}

TEST_F(MenuDrawTest, AMarkedRowShowsHoverOnlyWhileAvailable) {
    // Both rows are created marked, so any difference between them comes from availability alone.
    MenuRow available(Row("Save"), 0, true);
    MenuRow unavailable(Row("Save").set_unavailable(true), 1, true);
    EXPECT_EQ(available.background(), pal().hover);
    EXPECT_EQ(available.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(unavailable.background(), std::nullopt);
    EXPECT_EQ(unavailable.text_color(), pal().fg_disabled);
    EXPECT_NE(unavailable.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MenuDrawTest, UnavailableRowsAndButtonsReportNoPointer) {
    model::Menu rows;
    rows.item(Row("Gone").set_unavailable(true))
        .buttons({Row("Cut").set_icon(IconName::Scissors).set_unavailable(true),
                  Row("Copy").set_icon(IconName::Copy).set_caption("secondary-c")});
    std::vector<Target> reported;
    Wiring wiring;
    // Moves and presses go into the same list, so one move and one press on an available button
    // give two equal entries.
    wiring.moved = [&](Target t, bool, QPointF) { reported.push_back(t); };
    wiring.pressed = [&](Target t) { reported.push_back(t); };
    LevelPanel level(rows, 0, wiring);
    level.show();
    QWidget* gone = level.entry(0);
    // Button names count from the level's entries: the line is entry 1, after the row, so its
    // first button is "button-1[0]".
    auto* cut = level.findChild<MenuButton*>("button-1[0]");
    auto* copy = level.findChild<MenuButton*>("button-1[1]");
    ASSERT_TRUE(cut && copy);
    for (QWidget* w : {gone, static_cast<QWidget*>(cut)}) {
        test::move_over(w, QPointF(3, 3));
        test::press(w);
    }
    EXPECT_TRUE(reported.empty());
    test::move_over(copy, QPointF(3, 3));
    test::press(copy);
    // Level 0, row 1, column 1, once for the move and once for the press.
    EXPECT_EQ(reported, (std::vector<Target>{{0, 1, 1}, {0, 1, 1}}));
    // Every button explains itself, available or not.
    EXPECT_EQ(cut->toolTip(), "Cut");
    EXPECT_EQ(cut->accessibleDescription(), "Unavailable");
    EXPECT_EQ(copy->toolTip(), "Copy  Ctrl+C");
    // The bubble itself shows the label, and the caption as key caps.
    auto bubble_of = [&](QWidget* button) -> QWidget* {
        // Sending the help event directly opens the tooltip at once, without waiting for Qt's
        // hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(button, &help);
        // Widgets released with deleteLater stay in the tree until this event is processed, and no
        // event loop runs here. Without the flush, the search by name could find the bubble of the
        // button asked before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the bubble shown before
        return level.window()->findChild<QWidget*>("tooltip-raised");
    };
    // KbdCombo has no meta object of its own: found by its type, not by findChild's.
    auto caps_in = [](QWidget* bubble) -> typography::KbdCombo* {
        for (QWidget* w : bubble->findChildren<QWidget*>())
            if (auto* caps = dynamic_cast<typography::KbdCombo*>(w)) return caps;
        return nullptr;
    };
    QWidget* bubble = bubble_of(copy);
    ASSERT_NE(bubble, nullptr);
    ASSERT_NE(bubble->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(bubble->findChild<QLabel*>()->text(), "Copy");
    ASSERT_NE(caps_in(bubble), nullptr);
    EXPECT_EQ(caps_in(bubble)->texts(), (std::vector<std::string>{"Ctrl", "+", "C"}));
    bubble = bubble_of(cut);
    ASSERT_NE(bubble, nullptr);
    // Cut has no caption, so its bubble has no key caps; finding some would also mean that Copy's
    // bubble was still there.
    EXPECT_EQ(caps_in(bubble), nullptr);
    primitives::hide_tooltip();
    EXPECT_EQ(cut->icon_color(), pal().fg_disabled);
    // The mark is set on the level, and the checks below show that it reaches the button at row 1,
    // column 1.
    level.set_mark(model::Spot{1, 1});
    EXPECT_EQ(copy->icon_color(), pal().fg);
    EXPECT_TRUE(copy->marked());
}

TEST_F(MenuDrawTest, ADimmedRowWithAReasonShowsItAsItsTooltipAndAConvertedActionKeepsIt) {
    MenuRow why(Row("Formula…").set_unavailable(true).set_tip("Formulas cannot be inserted here"), 0, false);
    MenuRow plain(Row("Save"), 1, false);
    EXPECT_EQ(why.toolTip(), "Formulas cannot be inserted here");
    EXPECT_EQ(plain.toolTip(), "");
    const bar::AppMenu menu{"Insert", {bar::MenuAction{"Formula…", "vorn::FocusNext", true, "why not"}}};
    const model::Menu rows = bar::convert_menu(menu, nullptr);
    // Stops the test if the converted entry is not a row, since the next lines dereference the
    // result.
    ASSERT_TRUE(rows[0].row());
    EXPECT_TRUE(rows[0].row()->unavailable);
    EXPECT_EQ(rows[0].row()->tip, "why not");
}

TEST_F(MenuDrawTest, TheDarkAppearanceCastsTheStrongerShadows) {
    auto& theme = theme::Theme::global();
    // Relies on the test starting in the light appearance; the same theme object is switched to
    // dark only after this list is taken.
    const auto light = level_shadows(theme);
    theme.set_mode_now(theme::ThemeMode::Dark);
    const auto dark = level_shadows(theme);
    ASSERT_EQ(light.size(), 2u);
    ASSERT_EQ(dark.size(), 2u);
    // Each tuple is vertical offset, blur and alpha; the horizontal offset is expected to be 0.
    const std::tuple<qreal, float, float> want_light[] = {{1, 2, 0.04f}, {6, 16, 0.08f}};
    const std::tuple<qreal, float, float> want_dark[] = {{2, 4, 0.30f}, {8, 24, 0.45f}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(light[i].offset, QPointF(0, std::get<0>(want_light[i])));
        EXPECT_EQ(light[i].blur, std::get<1>(want_light[i]));
        EXPECT_FLOAT_EQ(light[i].color.a, std::get<2>(want_light[i]));
        EXPECT_EQ(dark[i].offset, QPointF(0, std::get<0>(want_dark[i])));
        EXPECT_EQ(dark[i].blur, std::get<1>(want_dark[i]));
        EXPECT_FLOAT_EQ(dark[i].color.a, std::get<2>(want_dark[i]));
    }
}

TEST_F(MenuDrawTest, MatchedRangesOfALabelAreDrawnInTheAccentColour) {
    // "Überblick" with 'Üb' matched: the two-byte 'Ü' and the 'b' are one emphasised run. A vivid accent
    // tells its pixels from the text's.
    theme::Theme::global().palette.accent = theme::hex("#e02020");
    MenuRow plain(Row("Überblick"), 0, false);
    // The range counts UTF-8 bytes and excludes its end: 'Ü' takes bytes 0 and 1, 'b' is byte 2.
    // Read as characters, {0, 3} would also cover the 'e'.
    MenuRow matched(Row("Überblick").set_matches({{0, 3}}), 1, false);
    for (MenuRow* r : {&plain, &matched}) r->resize(200, r->sizeHint().height());
    QImage a(plain.size(), QImage::Format_ARGB32_Premultiplied);
    QImage b(matched.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so both are filled before rendering; white has no
    // saturation and cannot be taken for the accent.
    a.fill(Qt::white);
    b.fill(Qt::white);
    plain.render(&a);
    matched.render(&b);
    const QColor accent = pal().accent.qcolor();
    // Gives the first and last pixel columns that contain the accent, or the image width and -1
    // when there are none.
    auto accent_columns = [&](const QImage& img) {
        int lo = img.width(), hi = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                // Qt reports hue -1 for greys, which is within 8 of this red's hue of about 0, so
                // black text and white ground would pass the hue test alone. The saturation
                // condition keeps them out.
                if (std::abs(c.hue() - accent.hue()) < 8 && c.saturation() > 80) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        return std::pair(lo, hi);
    };
    // The label without matches must contain no accent, so any column found in the other image
    // comes from the matched run.
    EXPECT_EQ(accent_columns(a).second, -1);
    const auto [lo, hi] = accent_columns(b);
    ASSERT_GE(hi, 0);
    const qreal left = matched.label_rect().left();
    const qreal two = QFontMetricsF(matched.font()).horizontalAdvance("Üb");
    // One pixel of slack allows for glyph edges smoothed slightly past the label's left side.
    EXPECT_GE(lo, left - 1);
    EXPECT_LE(hi, left + two + 3);  // the bold run is a little wider than the regular one
    EXPECT_GT(hi, left + two / 2);  // and covers the 'b' as well as the 'Ü'
}

}  // namespace
}  // namespace vorn_widgets::menus::draw
