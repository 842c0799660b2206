// The text field: its metric table by size and density, the frame colour, the clear button's rule, the press
// that focuses, the width sample, and prefix and suffix placement.
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::forms;
using buttons::Size;
using theme::Density;

namespace {

class TextField : public test::KitTest {};

// A shown window with a field and a second focus target.
struct Window {
    // Declared first because the members below take it as their parent. It deletes the field and
    // the other input, and the field deletes its own input, so the raw pointers need no delete.
    QWidget window;
    text::TextInput* input = new text::TextInput();
    Input* field = new Input(input, &window);
    QWidget* other = new text::TextInput(&window);
    Window() {
        window.resize(400, 200);
        field->move(10, 10);
        other->setGeometry(10, 150, 100, 24);
        window.show();
        QApplication::setActiveWindow(&window);
        // The focus starts elsewhere, so the field begins unfocused and a later focus on its input
        // is the result of the test's own action.
        other->setFocus();
        QApplication::processEvents();
    }
    // The window has no layout, so nothing else gives the field its size; call this after a change
    // that alters the size hint and before measuring or grabbing.
    void lay_out() {
        field->resize(field->sizeHint().width(), field->sizeHint().height());
        QApplication::processEvents();
    }
};

TEST_F(TextField, takesHeightPaddingAndTextSizeFromItsSizeAndTheDensity) {
    struct Case {
        Size size;
        Density density;
        int height;
        int padding;
        int text_px;
    };
    // Height and padding follow both size and density, while the text size follows the size alone.
    // Small at Regular has 8 px of padding, so its input starts at x = 9.
    const Case cases[] = {
        {Size::Small, Density::Compact, 20, 6, 12},      {Size::Small, Density::Regular, 24, 8, 12},
        {Size::Small, Density::Comfortable, 28, 10, 12}, {Size::Medium, Density::Compact, 24, 10, 13},
        {Size::Medium, Density::Regular, 28, 12, 13},    {Size::Medium, Density::Comfortable, 32, 14, 13},
        {Size::Large, Density::Compact, 28, 14, 14},     {Size::Large, Density::Regular, 32, 16, 14},
        {Size::Large, Density::Comfortable, 36, 18, 14},
    };
    for (const auto& c : cases) {
        // Set before the window is built: the field reads the density in its constructor and again
        // in `set_size`, so no theme signal is needed.
        th().density = c.density;
        Window w;
        w.field->set_size(c.size);
        w.lay_out();
        SCOPED_TRACE(testing::Message() << int(c.size) << "/" << int(c.density));
        EXPECT_EQ(w.field->height(), c.height);
        // The input starts past the padding and the 1 px border.
        EXPECT_EQ(w.input->mapTo(w.field, QPoint(0, 0)).x(), c.padding + 1);
        EXPECT_EQ(w.input->font().pixelSize(), c.text_px);
    }
}

TEST_F(TextField, aMultiLineInputHasNoFixedHeightAndSixPixelsAboveAndBelow) {
    Window w;
    w.input->set_multi_line(text::Rows{3, 3});
    // The switch to several lines reaches the frame as a layout request on its middle box. The
    // event loop has to deliver it before the frame drops its fixed height.
    QApplication::processEvents();
    w.lay_out();
    EXPECT_GT(w.field->height(), 28);
    // Six pixels of padding plus the 1 px border; a single-line field has only the border above
    // its content.
    EXPECT_EQ(w.input->mapTo(w.field, QPoint(0, 0)).y(), 7);
}

TEST_F(TextField, drawsItsFrameInDangerWhenInvalidEvenWhileFocused) {
    Window w;
    const auto& pal = th().palette;
    EXPECT_EQ(w.field->frame_color(), pal.border_strong.qcolor());
    w.input->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.field->frame_color(), pal.focus.qcolor());
    w.field->set_invalid(true);
    EXPECT_EQ(w.field->frame_color(), pal.danger.qcolor());
    w.lay_out();
    // Samples the topmost pixel row at half the width, clear of the rounded corners, where the
    // border colour is painted.
    EXPECT_EQ(w.field->grab().toImage().pixelColor(w.field->width() / 2, 0).rgb(), pal.danger.qcolor().rgb());
}

TEST_F(TextField, paintsADisabledInputOnSunkenWithoutAClearButton) {
    Window w;
    w.field->set_clearable(true);
    w.input->set_text("draft");
    ASSERT_NE(w.field->clear_button(), nullptr);
    w.input->set_disabled(true);
    w.lay_out();
    EXPECT_EQ(w.field->clear_button(), nullptr);
    const QImage img = w.field->grab().toImage();
    // At Medium and Regular the content starts at x = 13, so x = 3 lies past the border but still
    // on the frame's own background.
    EXPECT_EQ(img.pixelColor(3, w.field->height() / 2).rgb(), th().palette.sunken.qcolor().rgb());
}

TEST_F(TextField, showsTheClearButtonOnlyForATextWhenClearable) {
    Window w;
    w.input->set_text("a");
    EXPECT_EQ(w.field->clear_button(), nullptr) << "not clearable";
    w.field->set_clearable(true);
    EXPECT_NE(w.field->clear_button(), nullptr);
    w.input->set_text("");
    EXPECT_EQ(w.field->clear_button(), nullptr) << "empty text";
    w.input->setFocus();
    // Typing takes another way in than `set_text`, and the button must follow the `Changed` event
    // from both.
    QTest::keyClick(w.input, Qt::Key_X);
    EXPECT_EQ(w.input->text(), "x");
    EXPECT_NE(w.field->clear_button(), nullptr) << "the first typed character";
    QTest::keyClick(w.input, Qt::Key_Backspace);
    EXPECT_EQ(w.field->clear_button(), nullptr) << "the last character deleted";
}

TEST_F(TextField, theClearButtonEmptiesTheTextOnceAndLeavesTheInputFocused) {
    Window w;
    w.field->set_clearable(true);
    w.input->set_text("chapter");
    // Moves the focus away, so the focus check after the click shows that the clear button gave it
    // back.
    w.other->setFocus();
    w.lay_out();
    int changed = 0;
    QObject::connect(w.input, &text::TextInput::input_event, [&](text::TextInputEvent e) {
        if (e == text::TextInputEvent::Changed) ++changed;
    });
    auto* clear = w.field->clear_button();
    ASSERT_NE(clear, nullptr);
    // The id carries the input's entity number, and a second input has a different one, so two
    // fields in one window can be told apart.
    EXPECT_EQ(clear->objectName(), QString("input-clear[%1]").arg(w.input->entity()));
    text::TextInput another;
    EXPECT_NE(another.entity(), w.input->entity());
    EXPECT_EQ(clear->accessibleName(), "Clear");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(w.input->text(), "");
    // Clearing must announce one change, so that a listener does not handle the same edit twice.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(QApplication::focusWidget(), w.input);
    EXPECT_EQ(w.field->clear_button(), nullptr);
}

TEST_F(TextField, aLeftPressOnThePaddingOrThePrefixFocusesTheInputOtherButtonsDoNot) {
    Window w;
    auto* prefix = new QLabel("$");
    w.field->set_prefix(prefix);
    w.lay_out();
    // The frame passes these presses on to the base class, and the focus stays with the other
    // input.
    for (auto button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(w.field, button, {}, QPoint(3, w.field->height() / 2));
        EXPECT_NE(QApplication::focusWidget(), w.input);
    }
    QTest::mousePress(w.field, Qt::LeftButton, {}, QPoint(3, w.field->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), w.input);
    w.other->setFocus();
    // A plain label leaves the press unhandled, so Qt offers it to its parent, the frame, which
    // focuses the input.
    QTest::mousePress(prefix, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(QApplication::focusWidget(), w.input);
}

TEST_F(TextField, placesThePrefixFirstAndTheSuffixAfterTheClearButton) {
    Window w;
    auto* prefix = new QLabel("#");
    auto* suffix = new QLabel("pt");
    // Set in reverse order: the prefix is inserted at index 0 and the suffix at the end of the
    // row, behind the clear button that the constructor added, so the order of the two calls does
    // not matter.
    w.field->set_suffix(suffix);
    w.field->set_prefix(prefix);
    w.field->set_clearable(true);
    w.input->set_text("12");
    w.field->resize(200, 28);
    QApplication::processEvents();
    // The text and the clearable flag set above keep the button shown; `clear_button()` returns
    // null otherwise.
    const int clear_x = w.field->clear_button()->geometry().x();
    EXPECT_LT(prefix->geometry().right(), w.input->mapTo(w.field, QPoint(0, 0)).x());
    EXPECT_LT(w.input->mapTo(w.field, QPoint(w.input->width(), 0)).x(), clear_x);
    EXPECT_LT(clear_x, suffix->geometry().x());
}

TEST_F(TextField, aWidthSampleKeepsTheEmptyFieldAsWideAsTheSample) {
    Window w;
    const int bare = w.field->minimumSizeHint().width();
    w.field->set_width_sample(std::string("00000"));
    // The new sample only requests a layout; the minimum size is read after the event loop has
    // handled that request.
    QApplication::processEvents();
    // The sample is measured in the input's own font, which the frame sets. The field rounds the
    // width up while the check below cuts it off, so the comparison is "at least".
    const qreal digits = QFontMetricsF(w.input->font()).horizontalAdvance("00000");
    // Sample plus the line's own padding and borders, plus the frame's.
    EXPECT_GE(w.field->minimumSizeHint().width(), int(digits) + 2 * (12 + 1) + 2 * (12 + 1));
    w.field->set_width_sample(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(w.field->minimumSizeHint().width(), bare);
}

TEST_F(TextField, aFrameWhoseInputMovedToAnotherFrameLeavesItAlone) {
    Window w;
    w.field->set_size(Size::Large);
    w.field->set_clearable(true);
    // Building the second frame moves the input into that frame's middle box. From here on the
    // first frame is no longer its ancestor, and its refresh methods return early.
    auto* second = new Input(w.input, &w.window);
    second->set_size(Size::Small);
    w.input->set_text("moved");
    // The old frame stores the new size but stops before it touches the font. Medium would give 13
    // px, so 12 shows that the second frame's Small still holds.
    w.field->set_size(Size::Medium);
    EXPECT_EQ(w.input->font().pixelSize(), 12) << "the old frame no longer sets the text size";
    EXPECT_EQ(w.field->clear_button(), nullptr);
    EXPECT_TRUE(second->isAncestorOf(w.input));
}

}  // namespace
