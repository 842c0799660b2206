// The properties pane's value widgets over a recorded pane: the state markers, buttons and toggles with
// their disabled explanations, the colour field's palette and the font fields.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/panel/command_state.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-office/panel/font_fields.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/forms/combobox.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/overlays/popover.hpp"
#include "vorn-widgets/theme/theme.hpp"

using namespace vorn_office::panel;

namespace {

// A string of its own, so that tests can append to it and store it as a state.
const std::string kMixedText{kMixed};

// Plays the pane for the widgets: tests write states by command name and read back what was run.
// Changing the map notifies nobody, so a widget shows a new state only after its refresh.
class RecordingPane : public PanelContext {
  public:
    CommandState state(std::string_view command) const override {
        auto it = states.find(std::string(command));
        // A command without an entry has no state at all, which differs from an entry holding an
        // empty text.
        return it == states.end() ? std::nullopt : std::optional(it->second);
    }
    void run(std::string_view id, std::vector<std::string> args) override {
        std::string line(id);
        // Arguments follow the id after a space, so a font pick reads "format.font Liberation
        // Serif".
        for (const auto& a : args) line += " " + a;
        runs.push_back(line);
    }
    const std::vector<std::string>& fonts() const override { return font_list; }

    std::map<std::string, std::string> states;
    std::vector<std::string> font_list{"Liberation Sans", "Liberation Serif", "DejaVu Sans"};
    std::vector<std::string> runs;
};

class ValueWidgets : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        root_holder_ = std::make_unique<QWidget>();
    }
    void TearDown() override {
        // Deletes the widgets a test parented to the root while the pane they refer to still
        // exists.
        root_holder_.reset();
        KitTest::TearDown();
    }
    QWidget* root() const { return root_holder_.get(); }
    RecordingPane pane_;
    std::unique_ptr<QWidget> root_holder_;
};

TEST_F(ValueWidgets, StateMarkersCompareTheWholeText) {
    // Near misses of each marker, by case, a trailing space or an extra letter, must count as
    // ordinary values; so must the empty text.
    const std::vector<std::pair<CommandState, StateKind>> cases = {
        {std::nullopt, StateKind::None},
        {kMixedText, StateKind::Mixed},
        {std::string("mixed"), StateKind::Value},
        {kMixedText + "x", StateKind::Value},
        {std::string("disabled"), StateKind::Disabled},
        {std::string("disabled "), StateKind::Value},
        {std::string("true"), StateKind::On},
        {std::string("True"), StateKind::Value},
        {std::string(""), StateKind::Value},
        {std::string("Liberation Serif"), StateKind::Value},
    };
    for (const auto& [state, kind] : cases) EXPECT_EQ(state_kind(state), kind) << state.value_or("(none)");
}

TEST_F(ValueWidgets, TableCommandsNameTheirUnoCommand) {
    EXPECT_EQ(table_command_of("format.font"), ".uno:CharFontName");
    EXPECT_EQ(table_command_of("format.size"), ".uno:FontHeight");
    // An id outside the table ends the process, so callers must pass a known one. The check runs
    // in a child process and matches the message it prints.
    EXPECT_DEATH(table_command_of("format.nothing"), "a table command");
}

TEST_F(ValueWidgets, AButtonExplainsItselfOnlyWhileDisabledWithAnExplanation) {
    auto* plain = new CommandButton(pane_, "format.bold", "office.zoom.in", std::nullopt, root());
    auto* explained =
        new CommandButton(pane_, "format.italic", "office.zoom.in", "doc.why.selection", root());
    EXPECT_EQ(plain->button()->objectName(), "format.bold");
    EXPECT_EQ(vorn_qt::ids::find(root(), "format.italic-why"), nullptr);

    // States are stored under the table's command name, not the widget's id, because that is what
    // the widgets ask the pane for.
    pane_.states[table_command_of("format.bold")] = "disabled";
    pane_.states[table_command_of("format.italic")] = "disabled";
    plain->refresh();
    explained->refresh();
    EXPECT_EQ(vorn_qt::ids::find(root(), "format.bold-why"), nullptr);  // not wrapped: its id stays
    QWidget* why = vorn_qt::ids::find(root(), "format.italic-why");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->toolTip(), "Not available for this selection");
    // The wrapper holds the very same button, moved and not made anew, so a pointer taken earlier
    // stays valid.
    EXPECT_EQ(vorn_qt::ids::find(why, "format.italic"), explained->button());

    pane_.states.clear();
    explained->refresh();
    // The wrapper is deleted through the event loop, but refresh has already cleared its name, and
    // the button was moved out first so that it is not deleted along with it.
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(vorn_qt::ids::find(root(), "format.italic-why"), nullptr);
    // One click gives one run: wrapping and unwrapping leave the connection made in the
    // constructor as it was.
    Q_EMIT explained->button()->clicked();
    EXPECT_EQ(pane_.runs, (std::vector<std::string>{"format.italic"}));
}

TEST_F(ValueWidgets, ToggleFacesShowTheMixedMarker) {
    EXPECT_EQ(face_text("B", StateKind::Mixed), "B Mixed");
    // An empty text plus the space and the marker is " Mixed", and trimming removes the leading
    // space. Trimming applies without the marker too, as the next case shows.
    EXPECT_EQ(face_text("", StateKind::Mixed), "Mixed");
    EXPECT_EQ(face_text(" B ", StateKind::On), "B");
    EXPECT_EQ(face_text("", StateKind::Value), "");
}

TEST_F(ValueWidgets, AToggleIsOnForTrueAndGreyedWithItsExplanationWhenDisabled) {
    // The tests below ask for toggle() each time instead of keeping the pointer, because a refresh
    // that changes the face text replaces the toggle.
    auto* bold = new CommandToggle(pane_, "format.bold", {vorn_widgets::primitives::IconName::Bold, ""},
                                   "office.zoom.in", "doc.why.selection", root());
    EXPECT_FALSE(bold->toggle()->selected());
    EXPECT_EQ(bold->toggle()->toolTip(), "Zoom In");  // the label's text

    const std::string uno = table_command_of("format.bold");
    pane_.states[uno] = "true";
    bold->refresh();
    EXPECT_TRUE(bold->toggle()->selected());

    pane_.states[uno] = "disabled";
    bold->refresh();
    EXPECT_EQ(bold->toggle()->mode(), vorn_widgets::buttons::Pressable::Mode::Disabled);
    EXPECT_EQ(bold->toggle()->toolTip(), "Not available for this selection");

    // The face text goes from empty to "Mixed", so this refresh makes a new toggle. The earlier
    // states all had an empty text and kept the first one.
    pane_.states[uno] = kMixedText;
    bold->refresh();
    EXPECT_EQ(bold->toggle()->accessibleName(), "Mixed");
    EXPECT_FALSE(bold->toggle()->selected());
    // Sent from the replacement toggle, so this also checks that its signal was connected again,
    // and only once.
    Q_EMIT bold->toggle()->toggled(true);
    EXPECT_EQ(pane_.runs, (std::vector<std::string>{"format.bold"}));
}

TEST_F(ValueWidgets, TheColourFieldShowsItsValueAndPicksFromTheTenColours) {
    EXPECT_EQ(color_text(0x2A6099), "#2A6099");
    // The command takes the colour as a decimal number: red is 255 in the top byte, 255 * 65536 =
    // 16711680.
    EXPECT_EQ(palette_pick_value(color_of(0xFF0000)), std::to_string(255 * 65536));
    // Only the palette's own colours may be passed in; another colour ends the process.
    EXPECT_DEATH(palette_pick_value(color_of(0x123456)), "the palette hands back its own colors");

    bool cleared = false;
    auto* field = new ColorField(pane_, "format.color", std::uint32_t{0x00A933},
                                 ClearAction{"Automatic", [&] { cleared = true; }}, root());
    // The trigger is the swatch itself: the colour, or transparent for automatic and mixed.
    auto* swatch = field->swatch();
    EXPECT_EQ(swatch->objectName(), "format.color-swatch");
    EXPECT_EQ(field->shown_text(), "#00A933");
    EXPECT_EQ(swatch->color(), color_of(0x00A933));
    EXPECT_EQ(swatch->toolTip(), "#00A933");
    field->set_value(ColorMixed{});
    EXPECT_EQ(field->shown_text(), "Mixed");
    // Alpha 0 marks that there is no single colour to paint; the text and tooltip tell mixed from
    // automatic.
    EXPECT_EQ(swatch->color().a, 0.0f);
    EXPECT_EQ(swatch->toolTip(), "Mixed");
    field->set_value(ColorKey{"office.props.automatic"});
    EXPECT_EQ(field->shown_text(), "Automatic");
    EXPECT_EQ(swatch->color().a, 0.0f);

    root()->show();
    Q_EMIT swatch->clicked();
    ASSERT_TRUE(field->popover()->is_open());
    EXPECT_EQ(field->popover()->objectName(), "format.color-popover");
    auto* palette = qobject_cast<vorn_widgets::forms::color::swatch::ColorPalette*>(
        vorn_qt::ids::find(field->popover()->panel(), "format.color-palette"));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->columns(), 5);
    // Swatches count from 0, and the run carries the same decimal value for red as computed above.
    Q_EMIT palette->swatch(2)->clicked();  // the third swatch: red
    EXPECT_EQ(pane_.runs, (std::vector<std::string>{"format.color 16711680"}));

    field->popover()->toggle();
    auto* clear = qobject_cast<vorn_widgets::buttons::Button*>(
        vorn_qt::ids::find(field->popover()->panel(), "format.color-clear"));
    ASSERT_NE(clear, nullptr);
    // Clearing has to reach the callback given in the ClearAction, which here only sets the local
    // flag.
    Q_EMIT clear->clicked();
    EXPECT_TRUE(cleared);
}

TEST_F(ValueWidgets, SizeOptionsAddTheCurrentSizeInItsPlaceOnce) {
    // Takes the list by value, so the standard sizes stay unchanged from one expectation to the
    // next.
    auto with = [](std::vector<std::string> sizes, std::size_t at, std::string size) {
        sizes.insert(sizes.begin() + at, std::move(size));
        return sizes;
    };
    const auto& standard = font_size_choices();
    EXPECT_EQ(standard, (std::vector<std::string>{"8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20",
                                                  "22", "24", "26", "28", "36", "48", "72"}));
    EXPECT_EQ(sort_sizes(std::string("10.5")), standard);
    // Five sizes are below 11.5, namely 8, 9, 10, 10.5 and 11, so it lands at index 5.
    EXPECT_EQ(sort_sizes(std::string("11.5")), with(standard, 5, "11.5"));
    EXPECT_EQ(sort_sizes(std::string("12")), standard);
    EXPECT_EQ(sort_sizes(std::string("7")), with(standard, 0, "7"));
    // A text that is no number goes behind all the numeric sizes.
    EXPECT_EQ(sort_sizes(std::string("large")), with(standard, standard.size(), "large"));
    EXPECT_EQ(sort_sizes(std::string("12.0")),
              with(standard, 6, "12.0"));  // after "12": equal values keep order
    // From here on nothing may be added: mixed, absent and disabled are not values, and the empty
    // text is a value that is skipped for being empty.
    EXPECT_EQ(sort_sizes(kMixedText), standard);
    EXPECT_EQ(sort_sizes(std::nullopt), standard);
    EXPECT_EQ(sort_sizes(std::string("")), standard);
    EXPECT_EQ(sort_sizes(std::string("disabled")), standard);
}

TEST_F(ValueWidgets, AMixedFontShowsThePlaceholderAndAPickRunsTheFontCommand) {
    pane_.states[".uno:CharFontName"] = kMixedText;
    auto* name = new FontNameField(pane_, "doc-font", root());
    EXPECT_EQ(name->combobox()->objectName(), "doc-font");
    EXPECT_EQ(name->combobox()->text_input()->objectName(), "doc-font-input");
    EXPECT_EQ(name->combobox()->text_input()->text(), "");
    EXPECT_EQ(name->combobox()->text_input()->placeholder(), "Mixed");
    // Picks count from 0, so this is the second installed font. A mixed state adds no entry to the
    // list.
    name->combobox()->pick(1);
    EXPECT_EQ(pane_.runs, (std::vector<std::string>{"format.font Liberation Serif"}));

    pane_.states[".uno:CharFontName"] = "DejaVu Sans";
    name->refresh();
    EXPECT_EQ(name->combobox()->text_input()->text(), "DejaVu Sans");
}

TEST_F(ValueWidgets, TheFontBoxShowsTheFontUnderTheCursorEvenWhenItIsNotInTheList) {
    // The second name begins with the installed "Liberation Sans", so it would be missed if fonts
    // were matched by their beginning and not by the whole name.
    for (const char* font : {"Calibri", "Liberation Sans Narrow"}) {
        pane_.states[".uno:CharFontName"] = font;
        // No refresh call is needed after the state is set, because the constructor does one.
        auto* name = new FontNameField(pane_, "doc-font", root());
        EXPECT_EQ(name->combobox()->text_input()->text(), font);
        // The installed fonts keep their place; picking one still runs the font command.
        name->combobox()->pick(0);
        EXPECT_EQ(pane_.runs.back(), "format.font Liberation Sans");
        // Removed before the next round makes another field with the same id under the same root.
        delete name;
    }
    // No font reported: the box stays empty.
    pane_.states.erase(".uno:CharFontName");
    // A local object may have a parent here: it is destroyed at the end of the test and leaves the
    // root's children before the root is deleted.
    FontNameField none(pane_, "doc-font", root());
    EXPECT_EQ(none.combobox()->text_input()->text(), "");
}

TEST_F(ValueWidgets, TheSizeFieldSelectsTheCurrentSizeAndAPickRunsTheSizeCommand) {
    pane_.states[".uno:FontHeight"] = "10.5";
    auto* size = new FontSizeField(pane_, "doc-size", root());
    EXPECT_EQ(size->select()->objectName(), "doc-size");
    EXPECT_EQ(size->select()->shown_text(), "10.5");

    pane_.states[".uno:FontHeight"] = kMixedText;
    size->refresh();
    // No value is selected in a mixed state, so the text shown is the placeholder.
    EXPECT_EQ(size->select()->shown_text(), "Mixed");
    vorn_widgets::forms::SelectOption fourteen;
    fourteen.value = fourteen.label = "14";
    // The signal is sent directly, without opening the list, so this checks only the way from the
    // signal to the command.
    Q_EMIT size->select()->changed(fourteen);
    EXPECT_EQ(pane_.runs, (std::vector<std::string>{"format.size 14"}));
}

TEST_F(ValueWidgets, ThePanelWidgetsArePaintedInLightAndDark) {
    // One toggle each for mixed, on and disabled. The states are set before the widgets exist,
    // since their constructors read them.
    pane_.states[table_command_of("format.bold")] = kMixedText;
    pane_.states[table_command_of("format.italic")] = "true";
    pane_.states[table_command_of("format.underline")] = "disabled";
    pane_.states[".uno:CharFontName"] = "Liberation Serif";
    pane_.states[".uno:FontHeight"] = "10.5";
    for (bool dark : {false, true}) {
        // The mode is switched before the page is built, because the page copies its background
        // colour from the theme just below.
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        // A new page for each mode, destroyed at the end of the round together with its children.
        // The widgets are made without a parent, and adding them to the layouts gives them one.
        QWidget page;
        QPalette p = page.palette();
        p.setColor(QPalette::Window, vorn_widgets::theme::Theme::global().palette.bg.qcolor());
        page.setPalette(p);
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(panel_text("office.props.automatic"));
        column->addWidget(new FontNameField(pane_, "doc-font"));
        column->addWidget(new FontSizeField(pane_, "doc-size"));
        using vorn_widgets::primitives::IconName;
        column->addWidget(button_row({
            new CommandToggle(pane_, "format.bold", {IconName::Bold, "B"}, "office.zoom.in", std::nullopt),
            new CommandToggle(pane_, "format.italic", {IconName::Italic, ""}, "office.zoom.in", std::nullopt),
            new CommandToggle(pane_, "format.underline", {IconName::Underline, ""}, std::nullopt,
                              "doc.why.selection"),
        }));
        // Shares its command with the third toggle, so the picture shows both ways of explaining a
        // disabled command: the toggle's own tooltip and the wrapper around a button.
        column->addWidget(
            new CommandButton(pane_, "format.underline", "office.zoom.actual", "doc.why.selection"));
        column->addWidget(new ColorField(pane_, "format.color", std::uint32_t{0x2A6099}, std::nullopt));
        column->addWidget(new ColorField(pane_, "format.highlight", ColorMixed{}, std::nullopt));
        column->addWidget(panel_value_field("—"));
        page.resize(320, 360);
        page.show();
        advance(std::chrono::milliseconds(200));
        // Each mode has its own file name, so the dark picture does not overwrite the light one.
        // The test checks only that the picture was grabbed and compares it with nothing.
        EXPECT_TRUE(vorn_qt::testing::grab_png(
            &page, vorn_qt::testing::screenshot_dir() /
                       (dark ? "office-panel-dark.png" : "office-panel-light.png")));
    }
}

}  // namespace
