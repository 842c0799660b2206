// What assistive technology reads of every control: role, name and the checked, disabled and expanded
// states, through QAccessible as a screen reader would.
#include <QAccessible>
#include <QApplication>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/forms/chips.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/forms/options.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::buttons;
using test::option;
using Icon = primitives::IconName;

namespace {
class Accessibility : public test::KitTest {};

TEST_F(Accessibility, EveryControlReadsItsRoleNameAndState) {
    QWidget window;
    auto* disabled_button = new Button("b", "Print", &window);
    disabled_button->set_disabled(true);
    // Has neither label nor tooltip, so its accessible name falls back to the icon's own name,
    // "x".
    auto* icon = new IconButton("i", Icon::X, &window);
    auto* toggle = new ToggleButton("t", "bold", std::nullopt, Icon::Bold, &window);
    // The tooltip supplies the name read aloud: "Bold" is expected below, not the "bold" given to
    // the constructor.
    toggle->set_tooltip(QString("Bold"));
    toggle->set_selected(true);
    auto* segments = new SegmentedControl("nav", &window);
    segments->add_segment("pages", "Pages");
    segments->set_selected("pages");
    auto* sw = new forms::Switch("s", true, &window);
    sw->set_label(QString("Autosave"));
    auto* select = new forms::Select("style", {option("a", "Alpha")}, &window);
    select->set_label(QString("Style"));
    auto* chips = new forms::ChoiceChips("chips", &window);
    chips->add_chip(option("a", "Letters"));
    chips->set_selected({"a"});
    auto* palette = new forms::color::swatch::ColorPalette("colours", &window);
    palette->add_color("Red", theme::hex("#ff0000"));
    palette->set_selected(theme::hex("#ff0000"));
    auto* avatar = new data_display::avatar::Avatar("a", "Ada Lovelace", &window);
    // Lives on the stack without a parent, unlike the controls above, which the window deletes.
    // The third argument of option marks "Beta" as disabled, which the description check further
    // down relies on.
    forms::OptionsList list(std::vector{option("a", "Alpha"), option("b", "Beta", true)}, QStringList{"a"});

    // One expected reading per widget. Containers and their children get separate rows, because a
    // screen reader visits both: the segmented control is an unnamed grouping, its segment a named
    // radio button.
    struct Case {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
        bool checked, disabled;
    };
    const Case cases[] = {
        {disabled_button, QAccessible::Button, "Print", false, true},
        {icon, QAccessible::Button, "x", false, false},
        {toggle, QAccessible::Button, "Bold", true, false},
        {segments, QAccessible::Grouping, "", false, false},
        {segments->segment(0), QAccessible::RadioButton, "Pages", true, false},
        {sw, QAccessible::CheckBox, "Autosave", true, false},
        {select, QAccessible::ComboBox, "Style", false, false},
        {chips, QAccessible::Grouping, "", false, false},
        {chips->chip(0), QAccessible::Button, "Letters", true, false},
        {palette->swatch(0), QAccessible::Button, "Red", true, false},
        {avatar, QAccessible::Graphic, "Ada Lovelace", false, false},
        {&list, QAccessible::List, "", false, false},
        {list.row(0), QAccessible::ListItem, "Alpha", false, false},
    };
    // The interface is looked up through QAccessible rather than the widget's own getters, so a
    // role that is set but never exposed would fail here.
    for (const auto& c : cases) {
        auto* a = QAccessible::queryAccessibleInterface(c.widget);
        // Stops the test before the null pointer is used in the checks below.
        ASSERT_NE(a, nullptr);
        // The rows share the same assertions, so the object name in the message tells which
        // control failed.
        const std::string what = c.widget->objectName().toStdString();
        EXPECT_EQ(a->role(), c.role) << what;
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name) << what;
        // The state flags are one-bit fields of an integer type; the cast turns them into bool to
        // match the expected values.
        EXPECT_EQ(bool(a->state().checked), c.checked) << what;
        EXPECT_EQ(bool(a->state().disabled), c.disabled) << what;
    }
    // A disabled row tells why it cannot be chosen through its description, while its name remains
    // the option's label.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list.row(1))->text(QAccessible::Description),
              "Unavailable");
    // The select was never opened, so it must announce that it can expand and that it is currently
    // closed.
    auto* combo = QAccessible::queryAccessibleInterface(select);
    EXPECT_TRUE(combo->state().expandable);
    EXPECT_FALSE(combo->state().expanded);
}

}  // namespace
