// The number input: typing, committing and the handlers, the steppers, the keys, the sideways drag, keeping
// in step with the owner's value, the width sample, the mixed state and a refused range.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::forms;
using vorn_platform::logging::Level;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;

namespace {

// A shown window with an owner that stores every committed value and passes it back, like a pane would.
struct Owner {
    // Must come first: `other` takes its address as parent while the members are initialized. Both
    // inputs are children of the window and go with it.
    QWidget window;
    NumberInput* number;
    text::TextInput* other = new text::TextInput(&window);
    double value;
    std::vector<std::string> calls;
    explicit Owner(double start) : value(start) {
        window.resize(400, 120);
        number = new NumberInput("props-space", start, &window);
        number->setGeometry(10, 10, 260, 28);
        other->setGeometry(10, 80, 100, 24);
        number->set_on_input([this](double v) { calls.push_back("input " + fmt(v)); });
        // Calls `set_value` from inside the commit handler, so every test with this owner also
        // covers that re-entry.
        number->set_on_commit([this](double v) {
            calls.push_back("commit " + fmt(v));
            value = v;
            number->set_value(v);
        });
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus starts elsewhere, so owner values reach the number's text at once until a test
        // calls `focus`.
        other->setFocus();
        QApplication::processEvents();
    }
    // Twelve significant digits hide binary rounding noise, and unlike the field's own text the
    // result has no group separators.
    static std::string fmt(double v) { return QString::number(v, 'g', 12).toStdString(); }
    text::TextInput* input() const { return number->text_input(); }
    std::string text() const { return input()->text(); }
    void focus() {
        input()->setFocus();
        QApplication::processEvents();
    }
    // Replaces the text by typing `keys`.
    void type(const QString& keys) {
        // Clears the text directly but types with real key events, so each character passes the
        // input's filter and can call the handlers. Tests that count calls clear `calls`
        // afterwards.
        focus();
        input()->set_text("");
        QTest::keyClicks(input(), keys);
    }
    void blur() {
        other->setFocus();
        QApplication::processEvents();
    }
    void enter() { send_keys(input(), "enter"); }
};

class NumberInputTest : public test::KitTest {};

using Calls = std::vector<std::string>;

void move(QWidget* w, QPoint at) {
    // A drag move names no changed button but has the left one held. `at` is in the coordinates of
    // `w`; the handle maps it to the window itself.
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &e);
}

TEST_F(NumberInputTest, commitsATypedNumberRoundedToItsDecimalsAtEnter) {
    Owner o(0);
    o.number->set_precision(1);
    o.type("12.3");
    // Typing 12.3 has already published values; dropping them leaves only the effect of the last
    // digit.
    o.calls.clear();
    QTest::keyClicks(o.input(), "4");
    EXPECT_EQ(o.calls, Calls{}) << "12.34 has too many decimals to count while typing";
    o.enter();
    EXPECT_EQ(o.text(), "12.3");
    // A commit calls the input handler first, then the commit handler, both with the rounded
    // number.
    EXPECT_EQ(o.calls, (Calls{"input 12.3", "commit 12.3"}));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::forms::number", "number input: 12.3"));
}

TEST_F(NumberInputTest, aTypedNumberInsideTheRangeCountsAtOnceAndIsGroupedOnlyAtTheCommit) {
    Owner o(0);
    o.number->set_precision(1);
    o.type("1234.5");
    // Shorter beginnings such as 1 and 12 count as typed too, so only the last call is compared.
    EXPECT_EQ(o.calls.back(), "input 1234.5");
    EXPECT_EQ(o.text(), "1234.5");
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::forms::number", "number input: typed 1234.5"));
    o.calls.clear();
    o.blur();
    EXPECT_EQ(o.text(), "1,234.5");
    EXPECT_EQ(o.calls, (Calls{"input 1234.5", "commit 1234.5"}));
}

TEST_F(NumberInputTest, aNumberOutsideTheRangeWaitsForTheCommitAndIsClamped) {
    Owner o(0);
    o.number->set_range(0, 99.99);
    o.number->set_precision(2);
    // The comma groups digits and is no decimal point: 1,234 reads as 1234 and is clamped to
    // 99.99, while 1.234 would have been inside the range.
    o.type("1,23");
    o.calls.clear();
    QTest::keyClicks(o.input(), "4");
    EXPECT_EQ(o.calls, Calls{});
    o.blur();
    EXPECT_EQ(o.text(), "99.99");
    EXPECT_EQ(o.calls, (Calls{"input 99.99", "commit 99.99"}));
}

TEST_F(NumberInputTest, keepsLettersAndPlusOutAndReadsTheMinusSignAsAHyphen) {
    Owner o(0);
    o.number->set_precision(1);
    o.type("a+b");
    // The event has no key code and carries the sign only as text, so the input has to go by the
    // text.
    QKeyEvent minus(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x2212)));
    QApplication::sendEvent(o.input(), &minus);
    QTest::keyClicks(o.input(), "5x");
    EXPECT_EQ(o.text(), "\u22125");
    o.enter();
    EXPECT_EQ(o.text(), "\u22125.0");
    EXPECT_EQ(o.value, -5.0);
}

TEST_F(NumberInputTest, anUnreadableOrEmptyTextRevertsToTheValueInForceAtTheCommitAndStillCallsBoth) {
    // "1.2.3" went through "1", which counted as typed and so is the value in force.
    const std::pair<const char*, const char*> cases[] = {{"", "7"}, {"-", "7"}, {"1.2.3", "1"}};
    for (const auto& [typed, kept] : cases) {
        // A new owner for each case, because a commit can change the value that the next case
        // would fall back to.
        Owner o(7);
        o.type(typed);
        o.calls.clear();
        o.enter();
        EXPECT_EQ(o.text(), kept) << typed;
        EXPECT_EQ(o.calls, (Calls{std::string("input ") + kept, std::string("commit ") + kept})) << typed;
    }
}

TEST_F(NumberInputTest, focusingAndLeavingCommitsTheUnchangedValue) {
    Owner o(3);
    o.focus();
    o.blur();
    // Leaving the field commits even an untouched text, so an owner must accept a value it already
    // has.
    EXPECT_EQ(o.calls, (Calls{"input 3", "commit 3"}));
}

TEST_F(NumberInputTest, aTextWrittenWhileUnfocusedNeverCallsTheInputHandler) {
    Owner o(3);
    o.number->set_value(42);
    EXPECT_EQ(o.text(), "42");
    EXPECT_EQ(o.calls, Calls{});
}

TEST_F(NumberInputTest, aMixedFieldStaysEmptyUntilSomethingIsTypedAndNamesItselfByTheMixedText) {
    Owner o(3);
    o.number->set_mixed(QString("Mixed"));
    EXPECT_EQ(o.text(), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(o.input())->text(QAccessible::Name), "Mixed");
    o.focus();
    o.enter();
    o.blur();
    // Neither Enter nor the blur may publish here: the number behind the mark is 3, and a commit
    // would hand it to an owner whose values differ.
    EXPECT_EQ(o.calls, Calls{});
    EXPECT_EQ(o.text(), "");
    o.type("5");
    o.enter();
    EXPECT_EQ(o.calls.back(), "commit 5");
    // The mixed text is still set, so this shows that the accessible label wins over it.
    o.number->set_accessible_label("Spacing above");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(o.input())->text(QAccessible::Name), "Spacing above");
}

TEST_F(NumberInputTest, stepsDisableAtTheBoundsAndAPressKeepsTheKeyboardInTheText) {
    Owner o(100);
    o.number->set_range(0, 100);
    EXPECT_FALSE(o.number->stepper(true)->enabled());
    EXPECT_TRUE(o.number->stepper(false)->enabled());
    o.focus();
    QTest::mouseClick(o.number->stepper(false), Qt::LeftButton);
    // The text changes although the input has focus: only values passed by the owner wait for the
    // blur, not the field's own steps.
    EXPECT_EQ(o.text(), "99");
    EXPECT_EQ(o.calls, (Calls{"input 99", "commit 99"}));
    EXPECT_EQ(QApplication::focusWidget(), o.input());
    // The blur commits 99 once more, which is why the calls are cleared before the last click.
    o.blur();
    o.number->set_value(0);
    EXPECT_FALSE(o.number->stepper(false)->enabled());
    EXPECT_TRUE(o.number->stepper(true)->enabled());
    o.calls.clear();
    QTest::mouseClick(o.number->stepper(false), Qt::LeftButton);
    EXPECT_EQ(o.calls, Calls{}) << "a disabled stepper takes no click";
}

TEST_F(NumberInputTest, aTypedButUncommittedNumberIsWhatTheSteppersStepFrom) {
    Owner o(10);
    o.number->set_range(0, 100);
    o.focus();
    o.input()->set_text("");
    QTest::keyClicks(o.input(), "500");
    EXPECT_FALSE(o.number->stepper(true)->enabled());
    EXPECT_TRUE(o.number->stepper(false)->enabled());
    // The step goes from 500 to 499, which is clamped to 100. Starting from the owner's 10 would
    // have given 9.
    QTest::mouseClick(o.number->stepper(false), Qt::LeftButton);
    EXPECT_EQ(o.text(), "100");
    EXPECT_EQ(o.value, 100);
}

TEST_F(NumberInputTest, upAndDownStepTheValueInsteadOfMovingTheCaret) {
    Owner o(4);
    o.number->set_step(0.5);
    o.number->set_precision(1);
    o.focus();
    o.input()->select_range(0, 0);
    send_keys(o.input(), "up");
    EXPECT_EQ(o.text(), "4.5");
    send_keys(o.input(), "down");
    send_keys(o.input(), "down");
    // From 4 by halves: up to 4.5, down to 4, down to 3.5.
    EXPECT_EQ(o.text(), "3.5");
    EXPECT_EQ(o.calls.back(), "commit 3.5");
}

TEST_F(NumberInputTest, aSidewaysDragStepsOncePerSixPixelsFromItsFirstMove) {
    // `dx` and `dy` are offsets from the first move. A `dx` of 200 is 33 whole steps, so 43,
    // clamped to 20; -200 gives -23, clamped to 0. A vertical move counts for nothing.
    struct Case {
        int dx, dy;
        double value;
    };
    // From 10 in 0..20: the first move is the origin; then the offsets below.
    const Case cases[] = {{5, 0, 10}, {6, 0, 11}, {-13, 0, 8}, {0, 40, 10}, {200, 0, 20}, {-200, 0, 0}};
    for (bool label : {false, true}) {
        for (const auto& c : cases) {
            Owner o(10);
            o.number->set_range(0, 20);
            if (label) o.number->set_label(QString("Above"));
            // Lets the layout place a new label before pointer positions are mapped through it.
            QApplication::processEvents();
            QWidget* handle = label ? o.number->label_handle() : o.number->grip();
            const QPoint start(2, 2);
            QTest::mousePress(handle, Qt::LeftButton, {}, start);
            // This first move sets the origin and publishes 10 unchanged. With the second move,
            // and an input and a commit call for each, that makes the four calls expected below.
            move(handle, start);
            move(handle, start + QPoint(c.dx, c.dy));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(c.dx, c.dy));
            SCOPED_TRACE(testing::Message() << (label ? "label " : "grip ") << c.dx << "," << c.dy);
            EXPECT_EQ(o.value, c.value);
            // Every move publishes, even one that does not change the step count.
            EXPECT_EQ(o.calls.size(), 4u);
        }
    }
}

TEST_F(NumberInputTest, anOwnerValueWaitsWhileTheFieldIsFocusedAndIsWrittenOnceItLeaves) {
    Owner o(5);
    // An owner that keeps its own value, whatever is committed.
    o.number->set_on_commit([&](double v) { o.calls.push_back("commit " + Owner::fmt(v)); });
    o.focus();
    // The state takes 8 at once, but the write into the text stays pending while the input has
    // focus.
    o.number->set_value(8);
    EXPECT_EQ(o.text(), "5") << "the text is never replaced under the user's fingers";
    EXPECT_EQ(o.number->numeric().value, 8);
    // Two listeners run in order: the state commits the 5 on screen, then the field's `sync` finds
    // the write still pending and puts in 8. The other way round, 5 would never be committed.
    o.blur();
    EXPECT_EQ(o.calls, (Calls{"input 5", "commit 5"})) << "leaving commits the text it shows";
    EXPECT_EQ(o.text(), "8") << "then the owner's own value is written in";
}

TEST_F(NumberInputTest, anOwnerThatPassesTheCommittedValueBackLeavesTheTextAsCommitted) {
    Owner o(5);
    o.type("7");
    o.enter();
    // The owner has already passed 7 back from its commit handler; the repeat formats to the same
    // text and leaves nothing pending.
    o.number->set_value(7);
    o.blur();
    EXPECT_EQ(o.text(), "7");
    EXPECT_EQ(o.value, 7);
}

TEST_F(NumberInputTest, aBoundedRangeWidensTheFieldToItsLongerEnd) {
    Owner o(0);
    // The default range is open at both ends and gives no sample.
    EXPECT_EQ(o.number->field()->width_sample(), std::nullopt);
    o.number->set_range(-5, 1000);
    // The sample is the longer text, not the larger number: five characters against two here,
    // while the next range picks its lower end.
    EXPECT_EQ(o.number->field()->width_sample(), "1,000");
    o.number->set_range(-10000, 5);
    EXPECT_EQ(o.number->field()->width_sample(), "\u221210,000");
    // The highest double counts as no bound, so the finite 0 alone gives no sample.
    o.number->set_range(0, std::numeric_limits<double>::max());
    EXPECT_EQ(o.number->field()->width_sample(), std::nullopt);
}

TEST_F(NumberInputTest, anEmptyRangeIsRefusedWithoutStoppingAndTheFieldKeepsItsValue) {
    Owner o(1);
    o.number->set_range(1, 0);
    EXPECT_TRUE(o.number->range_refused());
    EXPECT_TRUE(was_logged(Level::Error, "vorn_widgets::forms::number", "number range 1..0 is empty"));
    EXPECT_TRUE(o.input()->model().disabled);
    EXPECT_EQ(o.text(), "1");
    EXPECT_FALSE(o.number->stepper(true)->enabled());
    EXPECT_FALSE(o.number->stepper(false)->enabled());
    // A good range is all it takes to leave the refused state; the value was never touched.
    o.number->set_range(1, 12);
    EXPECT_FALSE(o.number->range_refused());
    EXPECT_FALSE(o.input()->model().disabled);
    // The value sits on the lower bound, so only the way up is open.
    EXPECT_TRUE(o.number->stepper(true)->enabled());
    EXPECT_EQ(o.text(), "1");
}

TEST_F(NumberInputTest, theLabelIsAtLeastTwentyFourTwentyEightOrThirtyTwoPixelsWideByDensity) {
    for (auto [density, width] :
         {std::pair{theme::Density::Compact, 24}, std::pair{theme::Density::Regular, 28},
          std::pair{theme::Density::Comfortable, 32}}) {
        // Set before the field is built, because `set_label` reads the density for the minimum
        // width.
        theme::Theme::global().density = density;
        Owner o(0);
        o.number->set_label(QString("W"));
        QApplication::processEvents();
        EXPECT_GE(o.number->label_handle()->width(), width);
        EXPECT_LT(o.number->label_handle()->width(), width + 4) << "a one-letter label takes the minimum";
    }
}

TEST(NumberInputDeath, aStepThatIsNotPositiveStops) {
    // A plain `TEST` without the fixture, so the application and the theme are set up here;
    // building the field needs both.
    vorn_qt::testing::ensure_app();
    theme::Theme::install();
    // The field is built inside the statement, so it exists only in the process that is expected
    // to stop.
    EXPECT_DEATH(
        {
            NumberInput n("props-step", 0);
            n.set_step(0);
        },
        "number step 0 must be positive");
}

}  // namespace
