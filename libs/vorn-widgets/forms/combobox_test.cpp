// The combobox: showing the owner's choice, filtering as the user types, the keyboard highlight, picking,
// Escape, and putting the choice back when the field is left.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/forms/combobox.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::forms;
using vorn_platform::logging::Level;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;

namespace {

class ComboboxTest : public test::KitTest {};

// "Arial" is a prefix of "Arial Black", so a test can tell a list filtered by "Arial" (two rows)
// from the full one (three).
std::vector<SelectOption> fonts() {
    return {test::option("Arial", "Arial"), test::option("Arial Black", "Arial Black"),
            test::option("Courier New", "Courier New")};
}

// A window with the font box (value Arial) and another field; an owner that stores every pick.
struct FontBoxForm {
    // Declared first because the box and the other field take it as their parent while the members
    // are initialised.
    QWidget window;
    text::TextInput* input = new text::TextInput();
    Combobox* box = new Combobox("props-font", input, &window);
    text::TextInput* other = new text::TextInput(&window);
    std::vector<QString> picks;
    explicit FontBoxForm(std::vector<SelectOption> options = fonts(),
                         std::optional<QString> value = QString("Arial")) {
        window.resize(400, 400);
        box->setGeometry(10, 10, 200, 24);
        other->setGeometry(10, 360, 100, 24);
        // The options come before the value: the other way round, the value would find no label,
        // the field would be emptied, and the later options would not fill it in.
        box->set_options(std::move(options));
        box->set_value(value);
        QObject::connect(box, &Combobox::changed, [this](const SelectOption& o) {
            picks.push_back(o.value);
            // Completes the owner's side of the contract. Without it the old value would remain
            // current, and leaving the field would put its label back.
            box->set_value(o.value);
        });
        window.show();
        // Qt gives keyboard focus only within the active window. Focus then starts on the other
        // field, so each test begins with the list closed.
        QApplication::setActiveWindow(&window);
        other->setFocus();
        QApplication::processEvents();
    }
    QString text() const { return QString::fromStdString(input->text()); }
    void focus() {
        input->setFocus();
        QApplication::processEvents();
    }
    void type(const QString& keys) {
        focus();
        // Clears the label first, or the keys would be added to "Arial". Each key click is an edit
        // of its own and filters the list again.
        input->set_text("");
        QTest::keyClicks(input, keys);
    }
    void blur() {
        other->setFocus();
        QApplication::processEvents();
    }
    QStringList labels() const {
        QStringList out;
        for (const auto& o : box->visible()) out << o.label;
        return out;
    }
    // Throws when no row is visible, so it is only for tests that expect a match.
    QString active_label() const { return box->visible().at(box->active()).label; }
};

TEST_F(ComboboxTest, showsTheChoiceAndOpensWithEveryOptionAndTheChoiceCheckedAndHighlighted) {
    FontBoxForm f;
    EXPECT_EQ(f.text(), "Arial");
    EXPECT_FALSE(f.box->open());
    f.focus();
    ASSERT_TRUE(f.box->open());
    // The text equals the current label, so it does not act as a filter.
    EXPECT_EQ(f.labels(), (QStringList{"Arial", "Arial Black", "Courier New"}));
    ASSERT_NE(f.box->list(), nullptr);
    EXPECT_TRUE(f.box->list()->row(0)->highlighted());
    auto* a11y = QAccessible::queryAccessibleInterface(f.box);
    EXPECT_EQ(a11y->role(), QAccessible::ComboBox);
    EXPECT_TRUE(a11y->state().expanded);
    EXPECT_EQ(a11y->text(QAccessible::Value), "Arial");
    // The same interface is asked again after the blur, which shows that the expanded state is
    // read live from the box.
    f.blur();
    EXPECT_FALSE(a11y->state().expanded);
}

// A plain `TEST`, since `filter_options` needs neither a window nor the fixture.
TEST(ComboboxFilter, matchesTheTrimmedCaseFreeTextInTheLabelOrDetailButNeverTheValue) {
    auto options = fonts();
    // The word "value" occurs only in this option's value, so the empty result for "value" below
    // proves that values are not searched. "serif" is in the detail but not in the label.
    options.push_back(test::option("serif-value", "Times"));
    options.back().detail = QString("Roman serif");
    options.push_back(test::option("off", "Courier Off", true));
    struct Case {
        const char* typed;
        QStringList listed;
    };
    const Case cases[] = {
        {"  COUR ", {"Courier New", "Courier Off"}},  // disabled options are listed too
        {"arial", {"Arial", "Arial Black"}},
        {"serif", {"Times"}},
        {"value", {}},
        {"   ", {"Arial", "Arial Black", "Courier New", "Times", "Courier Off"}},
    };
    for (const auto& c : cases) {
        QStringList listed;
        for (const auto& o : filter_options(options, c.typed)) listed << o.label;
        EXPECT_EQ(listed, c.listed) << c.typed;
    }
}

TEST_F(ComboboxTest, typingFiltersTheOpenListAndHighlightsTheFirstMatch) {
    FontBoxForm f;
    f.type("  COUR ");
    ASSERT_TRUE(f.box->open());
    EXPECT_EQ(f.labels(), QStringList{"Courier New"});
    // The highlight was on row 0 when the list opened with "Arial"; after filtering, row 0 is
    // "Courier New".
    EXPECT_EQ(f.active_label(), "Courier New");
    EXPECT_EQ(f.box->list()->count(), 1u);
}

TEST_F(ComboboxTest, upAndDownMoveTheHighlightWrappingAndEnterPicksIt) {
    FontBoxForm f;
    f.focus();
    // The active row goes from 0 to 2 by wrapping, back to 0, then to 1, which Enter picks.
    send_keys(f.input, "up");
    EXPECT_EQ(f.active_label(), "Courier New") << "up from the first wraps to the last";
    send_keys(f.input, "down");
    EXPECT_EQ(f.active_label(), "Arial");
    send_keys(f.input, "down");
    EXPECT_EQ(f.active_label(), "Arial Black");
    EXPECT_TRUE(f.box->list()->row(1)->highlighted());
    send_keys(f.input, "enter");
    EXPECT_EQ(f.picks, std::vector<QString>{"Arial Black"});
    EXPECT_EQ(f.text(), "Arial Black");
    EXPECT_FALSE(f.box->open());
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::forms::combobox", "combobox props-font: Arial Black"));
}

TEST_F(ComboboxTest, afterAPickTheListStaysClosedUntilTheTextIsEditedOrDownIsPressed) {
    FontBoxForm f;
    f.focus();
    // The owner stores the pick at once, so "Courier New" is now both the text and the current
    // label.
    f.box->pick(2);
    EXPECT_EQ(f.picks.size(), 1u);
    EXPECT_FALSE(f.box->open());
    send_keys(f.input, "down");
    EXPECT_TRUE(f.box->open()) << "Down reopens";
    send_keys(f.input, "escape");
    EXPECT_FALSE(f.box->open());
    // The text becomes "Courier Ne", which no longer equals the label, so it filters again and
    // leaves one row. The reopening by Down above had listed every option.
    QTest::keyClick(f.input, Qt::Key_Backspace);
    EXPECT_TRUE(f.box->open()) << "an edit reopens";
    EXPECT_EQ(f.labels(), QStringList{"Courier New"});
}

TEST_F(ComboboxTest, escapeClosesTheListKeepingTheTypedTextAndDownReopensItWithTheSameFilter) {
    FontBoxForm f;
    f.type("ari");
    ASSERT_TRUE(f.box->open());
    send_keys(f.input, "escape");
    EXPECT_FALSE(f.box->open());
    EXPECT_EQ(f.text(), "ari");
    send_keys(f.input, "down");
    EXPECT_TRUE(f.box->open());
    // "ari" is not the current label, so it is still used as the query when the list reopens.
    EXPECT_EQ(f.labels(), (QStringList{"Arial", "Arial Black"}));
}

TEST_F(ComboboxTest, textThatMatchesNothingClosesTheListAndLetsTheKeysThroughToTheInput) {
    FontBoxForm f;
    f.type("xyz");
    EXPECT_FALSE(f.box->open());
    // Counts the submits that reach the input, to show whether the box consumed Enter.
    int submitted = 0;
    QObject::connect(f.input, &text::TextInput::input_event, [&](text::TextInputEvent e) {
        if (e == text::TextInputEvent::Submitted) ++submitted;
    });
    send_keys(f.input, "escape");
    // Nothing was dismissed here: the list is closed for want of rows, so the box ignores Down and
    // `chosen_` stays false.
    send_keys(f.input, "down");
    EXPECT_FALSE(f.box->open());
    send_keys(f.input, "enter");
    EXPECT_EQ(submitted, 1);
    EXPECT_TRUE(f.picks.empty());
}

TEST_F(ComboboxTest, leavingPutsTheChoiceBackUnlessFreeTextIsAllowed) {
    {
        FontBoxForm f;
        f.type("xyz");
        f.blur();
        EXPECT_EQ(f.text(), "Arial");
        EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::forms::combobox", "combobox: kept Arial"));
    }
    {
        FontBoxForm f;
        // With free text there is no stored text to restore, so the blur leaves "xyz" as it is.
        f.box->set_free_text(true);
        f.type("xyz");
        f.blur();
        EXPECT_EQ(f.text(), "xyz");
    }
}

TEST_F(ComboboxTest, aValueThatMatchesNoOptionEmptiesTheFieldUnlessFreeTextIsAllowed) {
    FontBoxForm f;
    f.box->set_value(QString("Wingdings"));
    EXPECT_EQ(f.text(), "");
    FontBoxForm g;
    // Must come before the value: set afterwards, the unmatched value would already have emptied
    // the field.
    g.box->set_free_text(true);
    g.box->set_value(QString("Wingdings"));
    EXPECT_EQ(g.text(), "Arial");
}

TEST_F(ComboboxTest, withEveryOptionDisabledTheHighlightStaysAndEnterPicksNothingNorReachesTheInput) {
    std::vector<SelectOption> off = {test::option("a", "Alpha", true), test::option("b", "Beta", true)};
    // Without a value the field is empty, so both options are listed and the list can open
    // although neither can be picked.
    FontBoxForm f(off, std::nullopt);
    int submitted = 0;
    QObject::connect(f.input, &text::TextInput::input_event, [&](text::TextInputEvent e) {
        if (e == text::TextInputEvent::Submitted) ++submitted;
    });
    f.focus();
    ASSERT_TRUE(f.box->open());
    // This is row 1: with no enabled row, the last one is active.
    const auto before = f.box->active();
    send_keys(f.input, "up");
    EXPECT_EQ(f.box->active(), before);
    send_keys(f.input, "enter");
    EXPECT_TRUE(f.picks.empty());
    // The list is open, so the box consumes Enter even though the pick is refused.
    EXPECT_EQ(submitted, 0);
}

TEST_F(ComboboxTest, aPressOnARowPicksItAndLeavesTheFocusInTheField) {
    FontBoxForm f;
    f.focus();
    ASSERT_NE(f.box->list(), nullptr);
    // If the press took the focus, the blur would close the list, so the focus check below guards
    // the pick as well.
    QTest::mouseClick(f.box->list()->row(2), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(f.picks, std::vector<QString>{"Courier New"});
    EXPECT_EQ(QApplication::focusWidget(), f.input);
    EXPECT_FALSE(f.box->open());
}

TEST_F(ComboboxTest, aValueChangedWhileFocusedIsShownOnlyAtTheNextChangeAfterFocusLeft) {
    FontBoxForm f;
    f.type("Cou");
    // The field is focused, so the new value becomes current but "Cou" is not overwritten.
    f.box->set_value(QString("Arial Black"));
    EXPECT_EQ(f.text(), "Cou");
    f.blur();
    EXPECT_EQ(f.text(), "Arial Black") << "leaving puts the current choice back";
    // The field is no longer focused, so this value is written straight away and logged.
    f.box->set_value(QString("Courier New"));
    EXPECT_EQ(f.text(), "Courier New");
    EXPECT_TRUE(
        was_logged(Level::Info, "vorn_widgets::forms::combobox", "combobox props-font: shows Courier New"));
}

}  // namespace
