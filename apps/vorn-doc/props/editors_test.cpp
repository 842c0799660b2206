// The pane's field editors and its page and table sections on a scripted document view: the units they
// show and send, what each shows for known, mixed, unknown and unreadable states, and the commands their
// clicks and typed values run.
#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/props/editors.hpp"
#include "vorn-doc/props/page_section.hpp"
#include "vorn-doc/props/props.hpp"
#include "vorn-doc/props/scripted_replies.hpp"
#include "vorn-doc/props/table_section.hpp"
#include "vorn-lok/client/scripted_worker.hpp"
#include "vorn-lok/view/scripted_view_test.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/lib.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

using namespace vorn_doc::props;
using vorn_lok::client::DocState;
using vorn_lok::client::testing::ScriptedWorker;
using vorn_lok::view::DocumentInfo;
using vorn_office::panel::kMixed;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::ToggleButton;
using vorn_widgets::forms::NumberInput;
using vorn_widgets::forms::Select;
using Strings = std::vector<std::string>;

namespace {

// The last two rows and the two extremes cover what a plain cast would get wrong. 2.5 cm × 567 is
// 1417.5, and the half goes away from zero to 1418; ±0.5 / 567 checks the same half on both sides
// of zero.
TEST(EditorValues, ConvertBetweenTheEngineUnitsAndTheShownOnes) {
    EXPECT_DOUBLE_EQ(hmm_to_cm(2500), 2.5);
    EXPECT_NEAR(hmm_to_points(423), 11.99, 0.01);  // 12 pt as the engine stores it
    // 2540 hmm is one inch, so the 72 points come out exact, while 423 hmm is 423 × 72 / 2540 =
    // 11.9906 and needs the tolerance above.
    EXPECT_DOUBLE_EQ(hmm_to_points(2540), 72.0);
    const struct {
        double cm;
        std::int64_t twips;
    } stops[] = {{2.5, 1418}, {1.0, 567}, {0.5 / 567, 1}, {-0.5 / 567, -1}, {0, 0}};
    for (const auto& s : stops) EXPECT_EQ(tab_stop_twips(s.cm), s.twips) << s.cm;
    // C++ leaves the conversion of a NaN or an out-of-range double to an integer undefined, so
    // these inputs have to be settled before the cast.
    EXPECT_EQ(tab_stop_twips(std::nan("")), 0);
    EXPECT_EQ(tab_stop_twips(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(tab_stop_twips(-1e30), std::numeric_limits<std::int64_t>::min());
}

// A layout is read from the whole text or not at all. One leading sign is accepted, plus as well
// as minus, but trailing characters or a second sign give no value instead of the number that
// could be read up to there.
TEST(EditorValues, ReadLayoutsAndStylesFromTheirStateTexts) {
    const struct {
        CommandState state;
        std::optional<std::int32_t> layout;
    } layouts[] = {{"1", 1}, {"+3", 3}, {"-2", -2}, {"", {}}, {"1x", {}}, {"+-1", {}}, {std::nullopt, {}}};
    for (const auto& l : layouts) EXPECT_EQ(layout_value(l.state), l.layout) << l.state.value_or("(none)");
    EXPECT_EQ(current_style("Heading 1"), "Heading 1");
    EXPECT_EQ(current_style(""), std::nullopt);
    EXPECT_EQ(current_style(std::string(kMixed)), std::nullopt);
}

// The order of precedence is the point here: a known switch state wins even when the insert state
// disagrees, and an insert state that is empty, lists nothing or does not parse counts as off.
// With no page style known, one listed style that is on is enough.
TEST(EditorValues, AHeaderIsOnByItsSwitchStateOrElseByItsPageStyleInTheInsertState) {
    // The value is the quoted text "true"; a case below with a bare JSON true yields off.
    const std::string on_default = R"({ "Default Page Style": "true"})";
    const struct {
        CommandState switch_state, insert_state, page_style;
        bool on;
    } cases[] = {
        {"true", std::nullopt, std::nullopt, true},
        {"false", on_default, "Default Page Style", false},  // the switch state decides when pushed
        {"TRUE", std::nullopt, std::nullopt, false},
        {std::nullopt, on_default, "Default Page Style", true},
        {std::nullopt, on_default, "Left Page", false},
        {std::nullopt, R"({ "Default Page Style": "false"})", "Default Page Style", false},
        {std::nullopt, R"({"Default Page Style":true})", "Default Page Style",
         false},  // only the text counts
        {std::nullopt, on_default, std::nullopt, true},
        {std::nullopt, "{}", std::nullopt, false},
        {std::nullopt, "", std::nullopt, false},
        {std::nullopt, "{broken", "Default Page Style", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(header_footer_on(c.switch_state, c.insert_state, c.page_style), c.on)
            << c.switch_state.value_or("-") << " " << c.insert_state.value_or("-");
}

using vorn_doc::props::testing::kFonts;
// The list of character styles is empty on purpose: the end of the mixed-style test expects the
// character select to be disabled by it. "Heading 1" must stay in the paragraph list, since that
// test shows and updates it.
const std::string kStyles = ScriptedWorker::values_reply(
    R"({"commandValues": {"ParagraphStyles": ["Standard", "Heading 1"], "CharacterStyles": [],
        "PageStyles": ["Default Page Style"]}})");

// Runs editors against a scripted engine. A test places an editor in the window, pushes states,
// calls the editor's refresh() itself, since a push does not do that here, and then compares the
// shown text or the commands sent.
class EditorsTest : public vorn_lok::view::testing::ScriptedViewTest {
  protected:
    // The catalogs are installed for each test because TearDown uninstalls them, whereas the asset
    // source and the widget library are set up once per process by the static initialiser. The
    // expected texts, such as "Mixed" and "Off", are the en-US ones.
    void SetUp() override {
        ScriptedViewTest::SetUp();
        static const bool started = [] {
            vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());
            return vorn_widgets::init().has_value();
        }();
        ASSERT_TRUE(started);
        vorn_widgets::theme::Theme::install();
        vorn_ui::i18n::install_catalogs("en-US");
        make_view(DocumentInfo{12000, 16000, {{0, 0, 12000, 16000}}});
        // The lists arrive asynchronously from the worker, so the wait covers both the fonts and
        // the paragraph styles; a test that began earlier could find the style select without
        // entries.
        props_.refresh_lists(Props::ActiveView{view_.get(), doc_});
        ASSERT_TRUE(
            wait_until([&] { return !props_.fonts().empty() && !props_.styles().paragraph.empty(); }));
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 200);
        window_->show();
    }
    // props_ was given a raw pointer to the view, so it is unbound before the base class tears
    // down. The window takes its child editors with it while the props_ they were made for still
    // exists.
    void TearDown() override {
        props_.refresh_lists(std::nullopt);
        window_.reset();
        vorn_widgets::i18n::uninstall();
        ScriptedViewTest::TearDown();
    }
    // Feeds states as one engine event and returns once the change has been announced. It asserts
    // inside a void helper, which ends just the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void push(std::vector<vorn_lok::client::StateChange> states) {
        DocState state;
        // The number rises with each push, so a later state does not carry the event count of an
        // earlier one.
        state.events = ++events_;
        state.state_changes = std::move(states);
        // Taken before the feed is applied: a change announced during apply() would otherwise be
        // counted already, and the wait would run into its timeout.
        const int before = changes_;
        engine_->feed_ref().apply(engine_->handle().doc, std::move(state));
        ASSERT_TRUE(wait_until([&] { return changes_ > before; }));
    }
    // The commands sent since the test began, without the other requests such as those for the
    // lists. The log is not cleared between calls, so a later expectation repeats the earlier
    // commands. The prefix also lets "commands@0 ..." through, the form bound to a revision.
    Strings commands() {
        auto all = sent();
        std::erase_if(all, [](const std::string& c) { return !c.starts_with("commands"); });
        return all;
    }
    // Puts an editor into the shown window, which then owns it. Editors are stacked downwards so
    // that they do not overlap and a click reaches the one meant; the minimum of 40 × 20 keeps a
    // small one clickable.
    template <class T>
    T* placed(T* editor) {
        editor->setParent(window_.get());
        editor->move(0, next_y_);
        editor->resize(editor->sizeHint().expandedTo(QSize(40, 20)));
        next_y_ += editor->height();
        // Qt hides a widget when its parent changes, so it has to be shown again; processing the
        // events then lets the layout settle before the test looks at it.
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    // Finds a descendant by id, and the root itself is not considered. Hidden widgets are passed
    // over, so a null result means absent or not shown, which is how tests check that a "-why"
    // note is gone.
    template <class T>
    T* find(QWidget* root, const char* id) {
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->objectName() == id && w->isVisibleTo(root))
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    // The field's shown text: its number, or the note that stands in its place.
    static std::string shown(Editor* field) {
        // The first visible number input or text decides; the hidden ones are skipped, as they are
        // not what the user sees.
        for (QWidget* w : field->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(field)) continue;
            if (auto* n = dynamic_cast<NumberInput*>(w)) return n->text_input()->text();
            if (auto* label = dynamic_cast<vorn_widgets::typography::StyledText*>(w)) return label->text();
        }
        return "(nothing)";
    }
    // Replaces the whole text and does not append to it; the Enter afterwards is what commits the
    // value and runs the command.
    static void type(NumberInput* input, const QString& keys) {
        input->text_input()->setFocus();
        input->text_input()->set_text(keys.toStdString());
        vorn_qt::testing::send_keys(input->text_input(), "enter");
    }
    static bool disabled(vorn_widgets::buttons::Pressable* p) {
        return p->mode() == vorn_widgets::buttons::Pressable::Mode::Disabled;
    }
    static void click(QWidget* w) { vorn_qt::testing::click(w); }

    // The order of these members matters: doc_ and props_ are initialised from worker_, and being
    // declared after it they are also destroyed before it.
    ScriptedWorker worker_{{kFonts, kStyles}};
    vorn_lok::client::DocHandle doc_ = worker_.open();
    Props props_{worker_.lock()};
    std::unique_ptr<QWidget> window_;
    int next_y_ = 0;
    std::uint64_t events_ = 0;
};

// Both fields share one state, "first,second", and differ in the half they show and replace.
TEST_F(EditorsTest, MarginFieldsShowCentimetresAndSendTwipsForTheirHalfOfThePair) {
    auto* top = placed(margin_field(props_, kPageUlField, false));
    auto* bottom = placed(margin_field(props_, kPageUlField, true));
    ASSERT_NO_FATAL_FAILURE(push({{".uno:PageULMargin", "2000,2500"}}));
    top->refresh();
    bottom->refresh();
    EXPECT_EQ(shown(top), "2.00");
    EXPECT_EQ(shown(bottom), "2.50");
    // The id ends in the `second` flag, so "-true" is the bottom margin.
    auto* input = find<NumberInput>(bottom, "doc-props-page.margins_ul-true");
    ASSERT_NE(input, nullptr);
    type(input, "3");  // 1701 twips, which the pane stores as 3000 hmm
    // The command carries both halves in hmm: the untouched top margin goes along as the 2000 last
    // pushed, so that setting one side does not lose the other.
    EXPECT_EQ(commands(), (Strings{"commands page.margins_ul(2000,3000)"}));
    EXPECT_EQ(shown(bottom), "3.00");  // the pending value until the engine reports it
}

// 423 hmm is 11.99 pt and appears as 12.0 at one decimal. Typing 6 gives 6 × 20 = 120 twips, and
// 120 × 127 / 72 = 211.67 rounds to the 212 hmm in the command.
TEST_F(EditorsTest, SpacingFieldsShowPointsAndSendTwips) {
    auto* above = placed(spacing_field(props_, false));
    auto* below = placed(spacing_field(props_, true));
    ASSERT_NO_FATAL_FAILURE(push({{".uno:ULSpacing", "423,0"}}));
    above->refresh();
    below->refresh();
    EXPECT_EQ(shown(above), "12.0");
    EXPECT_EQ(shown(below), "0.0");
    type(find<NumberInput>(above, "doc-props-above"), "6");  // 120 twips, 212 hmm
    EXPECT_EQ(commands(), (Strings{"commands paragraph.spacing(212,0)"}));
}

// A size needs both sides to be usable: with "0 x 5000" the height shows a dash too, although its
// own number is fine. The same editors go through the cases in turn, so a note has to give way to
// a number again in the last one.
TEST_F(EditorsTest, NumberFieldsShowMixedOrADashWhenTheirStateGivesNoNumber) {
    auto* top = placed(margin_field(props_, kPageUlField, false));
    auto* width = placed(extent_field(props_, false));
    auto* height = placed(extent_field(props_, true));
    const std::string mixed(kMixed);
    const struct {
        std::string margin, size;
        std::string top, width, height;
    } cases[] = {
        {mixed, mixed, "Mixed", "—", "—"},  // a mixed size does not parse: no special case
        {"wide", "0 x 5000", "—", "—", "—"},
        {"1000,0", "10000 x 5000", "1.00", "10.00", "5.00"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(push({{".uno:PageULMargin", c.margin}, {".uno:Size", c.size}}));
        for (Editor* e : {static_cast<Editor*>(top), width, height}) e->refresh();
        EXPECT_EQ(shown(top), c.top) << c.margin;
        EXPECT_EQ(shown(width), c.width) << c.size;
        EXPECT_EQ(shown(height), c.height) << c.size;
    }
    // The last case left 10000 x 5000, a ratio of 2 to 1. Unlike the margins, the size goes out in
    // twips: 5 cm is 2835, and the height is 1417, not the 1418 that tab_stop_twips gives for 2.5
    // cm.
    type(find<NumberInput>(width, "doc-props-extent-false"), "5");  // the height follows: 5 × 2.5 cm
    EXPECT_EQ(commands(), (Strings{"commands image.size(2835,1417)"}));
}

// Nothing is pushed here, so both fields show the same dash. What tells them apart is the "-why"
// element, which exists for the state the engine does not push and not for one that is merely
// still unknown.
TEST_F(EditorsTest, AMarginThisEngineNeverPushesIsGreyedOutWithItsReason) {
    auto* top = placed(margin_field(props_, kPageUlField, false));
    EXPECT_EQ(shown(top), "—");
    auto* why = find<QWidget>(top, "doc-props-page.margins_ul-false-why");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->toolTip().toStdString(), "Page margins cannot be read with LibreOffice 25.2");
    EXPECT_FALSE(why->isEnabled());
    auto* width = placed(extent_field(props_, false));  // ".uno:Size" is pushed: a plain dash
    EXPECT_EQ(find<QWidget>(width, "doc-props-extent-false-why"), nullptr);
}

// The number at the end of a toggle's id is the bit it flips in the layout value: 1 for the first
// page, 2 for odd and even pages. Without a layout value there is nothing to flip, so the toggles
// are disabled, while the switch takes an unknown state as off and sends true.
TEST_F(EditorsTest, HeaderLayoutTogglesFlipTheirBitAndNeedALayoutValue) {
    auto* row = placed(header_footer_row(props_, kHeaderSpec));
    auto first = [&] { return find<ToggleButton>(row, "header.layout-1"); };
    auto odd_even = [&] { return find<ToggleButton>(row, "header.layout-2"); };
    auto on_off = [&] { return find<ToggleButton>(row, "header.on"); };
    ASSERT_NE(first(), nullptr);
    EXPECT_TRUE(disabled(first()));
    EXPECT_EQ(first()->toolTip(), vorn_widgets::i18n::tr("doc.why.header"));
    EXPECT_EQ(on_off()->accessibleName().toStdString(), "Off");
    click(on_off());  // the switch works without a layout
    EXPECT_EQ(commands(), (Strings{"commands header.on(true)"}));

    ASSERT_NO_FATAL_FAILURE(push({{".uno:SwPageHeaderLayout", "1"}, {".uno:SwPageHeaderItem", "true"}}));
    row->refresh();
    EXPECT_TRUE(first()->selected());
    EXPECT_FALSE(odd_even()->selected());
    EXPECT_FALSE(disabled(first()));
    EXPECT_EQ(on_off()->accessibleName().toStdString(), "On");
    // Both clicks start from the pushed layout 1, as no new state arrives between them: 1 with bit
    // 2 flipped is 3, and 1 with bit 1 flipped is 0. Had the second click built on the first, it
    // would have sent 2.
    click(odd_even());
    click(first());
    click(on_off());
    EXPECT_EQ(commands(), (Strings{"commands header.on(true)", "commands header.layout(3)",
                                   "commands header.layout(0)", "commands header.on(false)"}));
}

// A count of 4 has no toggle and leaves all three unselected. It follows "2", so the case also
// shows that a refresh clears the earlier selection.
TEST_F(EditorsTest, ColumnChoicesSelectTheStatedCountAndRunTheirOwn) {
    auto* columns = placed(column_choices(props_));
    const struct {
        std::string state;
        std::vector<bool> selected;
    } cases[] = {{"2", {false, true, false}}, {"4", {false, false, false}}, {"1", {true, false, false}}};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(push({{".uno:PageColumnType", c.state}}));
        columns->refresh();
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(find<ToggleButton>(columns, fmt::format("doc-props-columns-{}", n).c_str())->selected(),
                      c.selected[n - 1])
                << c.state << " " << n;
    }
    click(find<ToggleButton>(columns, "doc-props-columns-3"));
    EXPECT_EQ(commands(), (Strings{"commands page.columns(3)"}));
}

TEST_F(EditorsTest, TabStopsShowTheirPositionAndRemoveOrAddByIndexAndTwips) {
    auto* first = placed(tab_stop_button(props_, 1250, 0));
    auto* second = placed(tab_stop_button(props_, 2500, 1));
    EXPECT_EQ(first->label().toStdString(), "1.25 cm");
    EXPECT_EQ(tab_stop_label(2500).toStdString(), "2.50 cm");
    // 21003 hmm is 21.003 cm, which two decimals show as 21.00.
    EXPECT_EQ(page_size_text(PageState{21003, 29700}).toStdString(), "21.00 × 29.70 cm");
    EXPECT_EQ(second->objectName().toStdString(), "doc-props-tab[1]");
    click(second);  // by index: bound to the revision the tab stops were read at
    // Adding uses index -1, as there is no existing stop to name, and the position in twips: 2.5
    // cm becomes 1418. Removing sends the index with position 0 and the flag true.
    props_.tab_position = 2.5;
    apply_tab_stop(props_);
    EXPECT_EQ(commands(),
              (Strings{"commands@0 paragraph.tab(1,0,true)", "commands paragraph.tab(-1,1418,false)"}));
}

// The mixed marker names no single style, so there is nothing to redefine, and a note with the
// reason stands in for the update button. Once "Heading 1" is known, the note goes and the button
// sends that name with the family code 2, which also ends its id.
TEST_F(EditorsTest, AMixedStyleShowsMixedAndLeavesUpdateDisabledWithItsReason) {
    auto* select = placed(style_select(props_, kParagraphStyles));
    auto* update = placed(update_style_button(props_, kParagraphStyles));
    ASSERT_NO_FATAL_FAILURE(push({{".uno:StyleApply", std::string(kMixed)}}));
    select->refresh();
    update->refresh();
    auto* s = find<Select>(select, "doc-props-paragraph");
    EXPECT_EQ(s->shown_text().toStdString(), "Mixed");
    auto* why = find<QWidget>(update, "doc-props-update-style-2-why");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->toolTip(), vorn_widgets::i18n::tr("doc.props.no_style"));

    ASSERT_NO_FATAL_FAILURE(push({{".uno:StyleApply", "Heading 1"}}));
    select->refresh();
    update->refresh();
    EXPECT_EQ(s->shown_text().toStdString(), "Heading 1");
    EXPECT_EQ(find<QWidget>(update, "doc-props-update-style-2-why"), nullptr);
    click(find<Button>(update, "doc-props-update-style-2"));
    EXPECT_EQ(commands(), (Strings{"commands style.update(Heading 1,2)"}));

    auto* characters = placed(style_select(props_, kCharacterStyles));  // none read yet
    EXPECT_TRUE(disabled(find<Select>(characters, "doc-props-character")));
}

// The first click comes before the page is known and sends nothing, as the single command at the
// end shows. The second one swaps width and height, turns the first value of the page attribute
// from false to true and passes its other two values, 0 and 4, on unchanged.
TEST_F(EditorsTest, OrientationTogglesFollowTheShownPageAndTurnIt) {
    auto* portrait = placed(orientation_toggle(props_, false));
    auto* landscape = placed(orientation_toggle(props_, true));
    auto* p = find<ToggleButton>(portrait, "doc.props.portrait");
    auto* l = find<ToggleButton>(landscape, "doc.props.landscape");
    EXPECT_FALSE(p->selected() || l->selected());  // the page unknown: neither
    click(l);
    ASSERT_NO_FATAL_FAILURE(
        push({{".uno:AttributePageSize", "21000 x 29700"}, {".uno:AttributePage", "false,0,4"}}));
    portrait->refresh();
    landscape->refresh();
    EXPECT_TRUE(p->selected());
    EXPECT_FALSE(l->selected());
    click(l);
    EXPECT_EQ(commands(), (Strings{"commands page.orientation(29700,21000,true,0,4)"}));
}

// The order within a button matters, since the table is selected before its columns are evened.
// "many" is not accepted as an argument of the split, so that command does not appear in the log.
TEST_F(EditorsTest, ATableButtonRunsItsCommandsInOrderEachOnItsOwn) {
    auto* even = placed(table_button(props_, "doc-props-even-columns", "doc.props.even_columns",
                                     {{"table.select", {}}, {"table.even_columns", {}}}));
    auto* split = placed(table_button(props_, "doc-props-split-rows", "doc.props.split_rows",
                                      {{"table.split", {"many", "true"}}, {"table.optimal_height", {}}}));
    click(even);
    click(split);  // the refused split does not stop the command after it
    EXPECT_EQ(commands(), (Strings{"commands table.select()", "commands table.even_columns()",
                                   "commands table.optimal_height()"}));
}

}  // namespace
