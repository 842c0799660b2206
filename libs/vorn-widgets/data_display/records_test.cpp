// The property grid's folding groups and row layout, and the description list's layouts and rules.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/collapse.hpp"
#include "vorn-widgets/overlays/dialog.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::data_display::records;
using namespace std::chrono_literals;
using vorn_platform::logging::Level;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::was_logged;

namespace {

// Builds real grids and lists around plain labels, finds their parts by id or text, and checks
// fold state, geometry, pixels and accessibility. A header click changes the fold state and writes
// the log at once, while the height of the rows follows as the test moves time on with `advance`.
// Geometry is read after the widget is shown and pending events have run. Setting groups, or
// changing a list's entries or layout, rebuilds the rows, so pointers to headers and rows must be
// looked up again afterwards.
class RecordsTest : public test::KitTest {};

// The minimum height counts in the row's layout, which clamps a value's height to the widget's own
// limits. The label has no parent here; the row it is put in adopts it.
QWidget* value(const char* text) {
    auto* w = new QLabel(text);
    w->setMinimumHeight(16);
    return w;
}

// Makes new value widgets at each call, since a grid deletes the old ones when its groups are set
// again. "Indents" keeps the default open flag, so just "Spacing" follows the argument.
std::vector<PropertyGroup> groups(bool spacing_open) {
    std::vector<PropertyGroup> out;
    out.push_back(
        PropertyGroup("Spacing").open(spacing_open).row("Above", value("6 pt")).row("Below", value("0 pt")));
    out.push_back(PropertyGroup("Indents").row("Left", value("0 cm")));
    return out;
}

// Null when no group has the title or the widget found is not a collapsible.
layout::collapse::Collapsible* rows_of(QWidget* grid, const char* title) {
    return dynamic_cast<layout::collapse::Collapsible*>(find_by_id(grid, std::string("rows-") + title));
}

// Finds values and terms alike; with equal texts the first match wins.
QLabel* label_with(QWidget* root, const QString& text) {
    for (auto* l : root->findChildren<QLabel*>())
        if (l->text() == text) return l;
    return nullptr;
}

QWidget* header_of(QWidget* grid, const char* title) {
    return find_by_id(grid, std::string("group-") + title);
}

TEST_F(RecordsTest, aFoldedGroupOpensAndFoldsAgainAtHeaderClicksAndLogsEachChange) {
    PropertyGrid grid("doc-merge");
    grid.set_groups(groups(false));
    grid.resize(320, 400);
    grid.show();
    // Toggling keeps the widgets, so this pointer stays good through both clicks.
    auto* rows = rows_of(&grid, "Spacing");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->body_height(), 0);
    QTest::mouseClick(header_of(&grid, "Spacing"), Qt::LeftButton);
    EXPECT_TRUE(
        was_logged(Level::Info, "vorn_widgets::data_display::records", "property grid: Spacing opened"));
    // Lets the fold's motion run before the height is read.
    advance(250ms);
    EXPECT_GT(rows->body_height(), 0);
    EXPECT_EQ(grid.is_open("Spacing"), true);
    QTest::mouseClick(header_of(&grid, "Spacing"), Qt::LeftButton);
    EXPECT_TRUE(
        was_logged(Level::Info, "vorn_widgets::data_display::records", "property grid: Spacing folded"));
    advance(250ms);
    EXPECT_EQ(rows->body_height(), 0);
    auto* a11y = QAccessible::queryAccessibleInterface(header_of(&grid, "Spacing"));
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Spacing");
    EXPECT_FALSE(a11y->state().expanded);
}

TEST_F(RecordsTest, aGroupFollowsANewOpenFlagFromTheOwnerEvenAfterTheUserToggledIt) {
    PropertyGrid grid("props");
    grid.set_groups(groups(true));
    QTest::mouseClick(header_of(&grid, "Spacing"), Qt::LeftButton);
    EXPECT_EQ(grid.is_open("Spacing"), false);
    grid.set_groups(groups(true));
    EXPECT_EQ(grid.is_open("Spacing"), false) << "the same flag again keeps the user's fold";
    grid.set_groups(groups(false));
    EXPECT_EQ(grid.is_open("Spacing"), false);
    // The header is looked up again because setting the groups replaced it. This click turns the
    // fold from false to true.
    QTest::mouseClick(header_of(&grid, "Spacing"), Qt::LeftButton);
    grid.set_groups(groups(true));
    EXPECT_EQ(grid.is_open("Spacing"), true) << "a new flag seeds the state again";
}

// Both groups are filed under one fold entry that lists two headers and two bodies, so a click on
// either header reaches both.
TEST_F(RecordsTest, twoGroupsWithOneTitleShareTheirFoldState) {
    PropertyGrid grid("props");
    std::vector<PropertyGroup> twins;
    twins.push_back(PropertyGroup("Size").row("Width", value("1")));
    twins.push_back(PropertyGroup("Size").row("Height", value("2")));
    grid.set_groups(std::move(twins));
    QTest::mouseClick(header_of(&grid, "Size"), Qt::LeftButton);
    EXPECT_EQ(grid.is_open("Size"), false);
    int folded = 0;
    // Reads the fold's target, not its height, so no time has to pass after the click.
    for (auto* c : grid.findChildren<layout::collapse::Collapsible*>()) folded += c->fold().open ? 0 : 1;
    EXPECT_EQ(folded, 2);
}

TEST_F(RecordsTest, headersAndRowsTakeTheDensitysHeightAndANarrowRowPutsTheValueUnderTheLabel) {
    for (auto [density, h] : {std::pair{theme::Density::Compact, 24}, std::pair{theme::Density::Regular, 28},
                              std::pair{theme::Density::Comfortable, 32}}) {
        // Set before the grid is built, because headers fix their height and rows take their
        // minimum height at that moment.
        theme::Theme::global().density = density;
        PropertyGrid grid("props");
        grid.set_groups(groups(true));
        // Inside the 24 and 8 px paddings 288 px remain, and label, gap and value need 104 + 12 +
        // 136 = 252, so they sit side by side.
        grid.resize(320, 400);
        grid.show();
        QApplication::processEvents();
        EXPECT_EQ(header_of(&grid, "Spacing")->height(), h);
        auto* above = label_with(&grid, "6 pt");
        ASSERT_NE(above, nullptr);
        // The row adopts its value, so the value's parent is the row itself.
        QWidget* row = above->parentWidget();
        EXPECT_GE(row->height(), h);
        // 24 px padding, the 104 px label and the 12 px gap.
        EXPECT_EQ(above->x(), 24 + 104 + 12);
    }
    PropertyGrid narrow("props");
    narrow.set_groups(groups(true));
    // 200 − 32 = 168 px is less than the 252 needed, so the value wraps and starts at the left
    // padding.
    narrow.resize(200, 400);
    narrow.show();
    QApplication::processEvents();
    auto* above = label_with(&narrow, "6 pt");
    EXPECT_EQ(above->x(), 24);
    // The value starts below the 2 px padding, the label's height and a 4 px gap. The label's
    // height depends on the font, so this is a lower bound, not an exact place.
    EXPECT_GT(above->y(), 2 + 10) << "under the label";
}

TEST_F(RecordsTest, aDividedDescriptionListDrawsRulesBetweenEntriesButNotUnderTheLast) {
    // One entry is both first and last and must give no rule; three give two.
    for (int n : {1, 3}) {
        DescriptionList list;
        list.set_divided(true);
        std::vector<DescriptionEntry> entries;
        for (int i = 0; i < n; ++i) entries.emplace_back("Term", value("Description"));
        list.set_entries(std::move(entries));
        list.resize(400, 300);
        list.show();
        QApplication::processEvents();
        const QImage img = list.grab().toImage();
        const QRgb border = theme::Theme::global().palette.border.qcolor().rgb();
        int rules = 0;
        // A rule is 1 px high and spans the row, so a single pixel column meets each rule once.
        for (int y = 0; y < img.height(); ++y) rules += img.pixelColor(2, y).rgb() == border ? 1 : 0;
        EXPECT_EQ(rules, n - 1) << n << " entries";
    }
}

TEST_F(RecordsTest, aDescriptionListPutsTheTermBesideOrAboveItsDescription) {
    DescriptionList list;
    std::vector<DescriptionEntry> entries;
    auto* pages = value("1–12");
    // The plain text takes the place of the visible "1–12" in the row's id and accessible name.
    entries.push_back(DescriptionEntry("Pages", pages).text("1 to 12"));
    list.set_entries(std::move(entries));
    list.resize(400, 100);
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(pages->x(), 160 + 16);
    QWidget* row = find_by_id(&list, "Pages: 1 to 12");
    ASSERT_NE(row, nullptr);
    auto* a11y = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(a11y->role(), QAccessible::StaticText);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Pages: 1 to 12");

    // The term, gap and least value width need 160 + 16 + 80 = 256 px, which fit in 400 but not in
    // 200.
    list.resize(200, 100);
    QApplication::processEvents();
    EXPECT_EQ(pages->x(), 0) << "less than 80 px left beside the term";

    // Rebuilding detaches the descriptions before the old rows are deleted, so `pages` stays valid
    // while `row` and `a11y` do not.
    list.set_stacked(true);
    // Wide enough for both side by side, so the value's place at 0 comes from stacking and not
    // from a lack of room.
    list.resize(400, 100);
    QApplication::processEvents();
    EXPECT_EQ(pages->x(), 0);
    EXPECT_GT(pages->y(), 8);
    // Stacked terms use 12 px text, terms beside their description 13.
    EXPECT_EQ(label_with(&list, "Pages")->font().pixelSize(), 12);
}

// A dialog lays out its fields with the list: each field keeps a usable size beside its term.
TEST_F(RecordsTest, fieldsInADialogsDescriptionListAreShownWholeAndTakeTyping) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* text = new forms::text::TextInput();
    auto* address = new forms::text::TextInput();
    auto* text_field = new forms::Input(text);
    auto* address_field = new forms::Input(address);
    std::vector<DescriptionEntry> entries;
    entries.emplace_back("Text", text_field);
    entries.emplace_back("Address", address_field);
    auto* list = new DescriptionList();
    list->set_entries(std::move(entries));
    auto* dialog = new overlays::Dialog(
        "doc-test", "Insert", [] {}, &window);
    dialog->add_child(list);
    dialog->set_focus_first(text);
    dialog->open();
    advance(400ms);
    QApplication::processEvents();
    // The panel is as tall as the rows at its width: nothing scrolls, every field shows whole.
    auto* body = dialog->findChild<QScrollArea*>("body");
    ASSERT_NE(body, nullptr);
    // A maximum of 0 means that the content is no taller than the view.
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
    for (QWidget* field : {text_field, address_field}) {
        // The field sits several widgets deep, so its place is mapped to the viewport before the
        // two are compared.
        const QRect at(field->mapTo(body->viewport(), QPoint(0, 0)), field->size());
        EXPECT_GE(at.width(), 80);
        EXPECT_GE(at.height(), field->sizeHint().height());
        EXPECT_EQ(field->mapTo(list, QPoint(0, 0)).x(), 160 + 16) << "beside the term column";
        EXPECT_TRUE(body->viewport()->rect().contains(at))
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " in "
            << body->viewport()->width() << "x" << body->viewport()->height();
        EXPECT_TRUE(field->isVisible());
    }
    QTest::mouseClick(address, Qt::LeftButton);
    // Keys go to whichever widget has the focus, so the text reaches `address` only if the click
    // moved the focus there from `text`.
    QTest::keyClicks(QApplication::focusWidget(), "example.com");
    EXPECT_EQ(address->text(), "example.com");
    // Deleted while `window`, which it was opened over, still exists.
    delete dialog;
}

}  // namespace
