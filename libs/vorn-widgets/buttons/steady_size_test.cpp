// Every control keeps exactly its size while it loads, is disabled, hovered, pressed or selected, so nothing
// in a row of controls moves when one of them changes state.
#include <QTest>

#include <functional>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/forms/chips.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::buttons;
using test::hover;
using test::option;
using Icon = primitives::IconName;

namespace {
class SteadySize : public test::KitTest {};

// Applies each change to the widget in turn and checks that its size hint stays the first one.
void steady(QWidget* w, const std::vector<std::pair<const char*, std::function<void()>>>& changes) {
    // No layout sizes the widget here, so it gets the size it asks for before the mouse events are
    // sent to it.
    w->resize(w->sizeHint());
    const QSize first = w->sizeHint();
    // The changes add up, each acting on the state the earlier ones left, and every hint is
    // compared with the one taken before the first change, so a small drift cannot build up
    // unnoticed.
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(w->sizeHint(), first) << w->objectName().toStdString() << ": " << what;
    }
}

TEST_F(SteadySize, ControlsKeepTheirSizeInEveryState) {
    Button button("save", "Save");
    button.set_icon(Icon::Save);
    button.set_shortcut("secondary-s");
    // The order matters: no release follows the press, so loading starts on a pressed button.
    // Loading is then switched off last, which leaves the button merely disabled.
    steady(&button, {{"hovered", [&] { hover(&button); }},
                     {"pressed", [&] { QTest::mousePress(&button, Qt::LeftButton); }},
                     {"loading", [&] { button.set_loading(true); }},
                     {"disabled and loading", [&] { button.set_disabled(true); }},
                     {"disabled", [&] { button.set_loading(false); }}});

    IconButton icon("close", Icon::X);
    steady(&icon, {{"hovered", [&] { hover(&icon); }}, {"disabled", [&] { icon.set_disabled(true); }}});

    ToggleButton toggle("t", "landscape", QString("Landscape"), Icon::Frame);
    steady(&toggle, {{"hovered", [&] { hover(&toggle); }},
                     {"selected", [&] { toggle.set_selected(true); }},
                     {"disabled", [&] { toggle.set_disabled(true); }}});

    SegmentedControl segments("nav");
    segments.add_segment("outline", "Outline");
    segments.add_segment("pages", "Pages");
    // The first hint is taken with nothing selected, so this covers the step from no selection to
    // one as well as the move between two segments.
    steady(&segments, {{"first selected", [&] { segments.set_selected("outline"); }},
                       {"second selected", [&] { segments.set_selected("pages"); }}});
    // The run above left "pages" selected, so segment 0 is measured unselected and the first entry
    // merely confirms that; the second is the real switch.
    steady(segments.segment(0), {{"unselected", [&] { segments.set_selected("pages"); }},
                                 {"selected", [&] { segments.set_selected("outline"); }}});

    forms::Switch sw("s", false);
    sw.set_label(QString("Autosave"));
    steady(&sw, {{"on", [&] { sw.set_on(true); }}, {"disabled", [&] { sw.set_disabled(true); }}});

    forms::Select select("style", {option("a", "Alpha"), option("b", "Beta")});
    // The value is chosen before the first measurement because a different text may need a
    // different width; only the states are compared.
    select.set_value(QString("a"));
    steady(&select, {{"hovered", [&] { hover(&select); }}, {"disabled", [&] { select.set_disabled(true); }}});

    forms::ChoiceChips chips("c");
    chips.add_chip(option("a", "Alpha"));
    // The chip itself is measured, while its selection is set by key on the row that holds it.
    steady(chips.chip(0),
           {{"hovered", [&] { hover(chips.chip(0)); }}, {"selected", [&] { chips.set_selected({"a"}); }}});

    forms::color::swatch::ColorSwatch swatch("s", theme::hex("#336699"));
    // Made clickable before the first hint is taken, so this setting is part of the baseline and
    // not one of the compared states.
    swatch.set_clickable(true);
    steady(&swatch, {{"hovered", [&] { hover(&swatch); }}, {"selected", [&] { swatch.set_selected(true); }}});
}

}  // namespace
