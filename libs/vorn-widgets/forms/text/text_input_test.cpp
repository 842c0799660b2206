// The text input as a user meets it: keys through the real dispatcher and default key maps, the mouse, the
// clipboard, input-method events, focus events, masking and what it draws.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::forms::text;
using namespace std::chrono_literals;
using vorn_qt::testing::send_keys;

namespace {

// Shows two inputs in one window, focuses the first and records its events. The second gives the
// focus somewhere to go, and serves as the plain field beside a masked one. Tests move the clock
// with advance(), so blink and click intervals do not depend on real time.
class TextInputTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        input = new TextInput;
        other = new TextInput;
        column->addWidget(input);
        column->addWidget(other);
        window->resize(320, 120);
        window->show();
        // Focus events are delivered within the active window, so it is activated before the input
        // asks for the focus.
        QApplication::setActiveWindow(window.get());
        input->setFocus();
        QApplication::processEvents();
        // Connected after the focus has settled, so the first Focused is not recorded and each
        // test begins with an empty list.
        QObject::connect(input, &TextInput::input_event, [this](TextInputEvent e) { events.push_back(e); });
        events.clear();
    }

    // Typed characters arrive as key presses with text, the way a keyboard without an input method sends
    // them.
    void type(const QString& text) {
        // Each UTF-16 unit becomes one press, so a character outside the basic plane would arrive
        // as two halves; pass text without such characters. The press goes to whichever widget has
        // the focus, and the 50 ms after it count towards the blink phase.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            advance(50ms);
        }
    }
    // Each click is sent as a plain press and release, never as Qt's double-click event, and the
    // clock stands still in between. Two clicks at one point therefore count as a double click
    // through the input's own click_count().
    void click(QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, input->mapToGlobal(at), button, button, mods);
        QApplication::sendEvent(input, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, input->mapToGlobal(at), button, {}, mods);
        QApplication::sendEvent(input, &release);
    }
    // The point of a content offset (the middle of the caret's row).
    QPointF point_of(std::size_t offset) {
        // There may be no rectangle for an offset; the test then fails here and goes on with a
        // null point instead of reading an empty optional.
        auto r = input->element().caret_rect(input->model(), offset);
        EXPECT_TRUE(r.has_value());
        return r ? r->center() : QPointF();
    }
    // Stands in for one step of an input method, with the cursor at the end of the preedit. An
    // empty preedit with a commit finishes the composition; both empty cancels it.
    void press_ime(const QString& preedit, const QString& commit = {}) {
        QList<QInputMethodEvent::Attribute> attrs;
        attrs << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1);
        QInputMethodEvent e(preedit, attrs);
        if (!commit.isEmpty()) e.setCommitString(commit);
        QApplication::sendEvent(input, &e);
    }
    // Goes through the event, as Qt's own input-method code does, and so reaches the one-argument
    // inputMethodQuery().
    QVariant query(Qt::InputMethodQuery q) {
        QInputMethodQueryEvent e(q);
        QApplication::sendEvent(input, &e);
        return e.value(q);
    }

    std::vector<TextInputEvent> events;  // outlives the window, which still reports a blur as it goes
    std::unique_ptr<QWidget> window;
    TextInput* input = nullptr;
    TextInput* other = nullptr;
};

TEST_F(TextInputTest, TypingMovingAndSelectingGoThroughTheDefaultKeys) {
    type("foo bar baz");
    EXPECT_EQ(input->text(), "foo bar baz");
    // The caret stands at 11 after typing; the first move reaches 8, the second 4.
    send_keys(input, "ctrl-left ctrl-left");
    EXPECT_EQ(input->model().selection(), (Range{4, 4}));
    send_keys(input, "ctrl-shift-right");
    EXPECT_EQ(input->model().selection(), (Range{4, 7}));
    // The head is at 7 and the anchor at 4, so moving left shrinks the selection from its right
    // end.
    send_keys(input, "shift-left shift-left");
    EXPECT_EQ(input->model().selection(), (Range{4, 5}));
    send_keys(input, "left");  // collapses to the selection's start
    EXPECT_EQ(input->model().selection(), (Range{4, 4}));
    send_keys(input, "shift-end");
    EXPECT_EQ(input->model().selection(), (Range{4, 11}));
    // With a selection the key removes just that, "bar baz", and not the word before it.
    send_keys(input, "ctrl-backspace");
    EXPECT_EQ(input->text(), "foo ");
    // Delete at the start takes the "f" and backspace at the end takes the space, which makes two
    // undo steps.
    send_keys(input, "home delete end backspace");
    EXPECT_EQ(input->text(), "oo");
    send_keys(input, "ctrl-z");
    EXPECT_EQ(input->text(), "oo ");
    send_keys(input, "ctrl-z");
    EXPECT_EQ(input->text(), "foo ");
    send_keys(input, "ctrl-shift-z");
    EXPECT_EQ(input->text(), "oo ");
    send_keys(input, "ctrl-y");
    EXPECT_EQ(input->text(), "oo");
    // The three steps back are "oo ", "foo " and the whole text; one more would undo the typing
    // itself.
    send_keys(input, "ctrl-z ctrl-z ctrl-z");
    EXPECT_EQ(input->text(), "foo bar baz");  // the typing was one step
}

TEST_F(TextInputTest, BackspaceRemovesWholeClustersAndNothingAtTheStart) {
    input->set_text("a\U0001F1E9\U0001F1EAe\u0301");
    events.clear();
    send_keys(input, "backspace");
    EXPECT_EQ(input->text(), "a\U0001F1E9\U0001F1EA");
    send_keys(input, "backspace");
    EXPECT_EQ(input->text(), "a");
    // Backspace at the start and delete at the end find nothing to remove, so the list below holds
    // the two events of the earlier backspaces and no more.
    send_keys(input, "home backspace end delete");
    EXPECT_EQ(input->text(), "a");
    EXPECT_EQ(events, (std::vector{TextInputEvent::Changed, TextInputEvent::Changed}));
}

TEST_F(TextInputTest, WordLeftFromASelectionGoesToTheHeadsWordStart) {
    input->set_text("abcd");
    input->select_range(1, 3);
    // Plain left stops at the near edge of the selection, offset 1. The word move is not held
    // there and goes on to the start of the word at 0.
    send_keys(input, "left");
    EXPECT_EQ(input->model().selection(), (Range{1, 1}));
    input->select_range(1, 3);
    send_keys(input, "ctrl-left");
    EXPECT_EQ(input->model().selection(), (Range{0, 0}));
}

TEST_F(TextInputTest, DoubleClickSelectsAWordAndTripleClickALine) {
    input->set_multi_line(Rows{3, 3});
    input->set_text("alpha beta\ngamma");
    QApplication::processEvents();
    // "beta" covers 6 to 10, the line feed is at 10 and "gamma" begins at 11, so offset 8 is in
    // the middle of the word.
    const QPointF in_beta = point_of(8);
    click(in_beta);
    EXPECT_EQ(input->model().selection(), (Range{8, 8}));
    click(in_beta);
    EXPECT_EQ(input->model().selection(), (Range{6, 10}));
    click(in_beta);
    // The third click takes the line without its line feed, so the selection ends at 10 and not at
    // 11.
    EXPECT_EQ(input->model().selection(), (Range{0, 10}));
    // A click after the double-click interval starts counting afresh.
    advance(std::chrono::milliseconds(QApplication::doubleClickInterval() + 1));
    click(point_of(13));
    EXPECT_EQ(input->model().selection(), (Range{13, 13}));
    // The plain click left the anchor at 13. The shift-click moves the head back to 2, which makes
    // the selection a reversed one.
    click(point_of(2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(input->model().selection(), (Range{2, 13}));
}

TEST_F(TextInputTest, ADragThatLeavesTheFieldKeepsSelectingUntilRelease) {
    input->set_text("hello world");
    QApplication::processEvents();
    const QPointF start = point_of(2);
    QMouseEvent press(QEvent::MouseButtonPress, start, input->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(input, &press);
    // A point 40 px past the right edge maps to the end of the text, so the drag selects up to 11.
    const QPointF outside(input->width() + 40, start.y());
    QMouseEvent move(QEvent::MouseMove, outside, input->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(input, &move);
    EXPECT_EQ(input->model().selection(), (Range{2, 11}));
    // Losing the focus ends the drag although the button is still held.
    other->setFocus();
    EXPECT_FALSE(input->model().selecting());
    // Getting the focus back does not take up the old drag: the move sent below still reports the
    // left button as held, yet the selection stays at 2 to 11.
    input->setFocus();
    QMouseEvent release(QEvent::MouseButtonRelease, outside, input->mapToGlobal(outside), Qt::LeftButton, {},
                        {});
    QApplication::sendEvent(input, &release);
    const QPointF back = point_of(5);
    QMouseEvent again(QEvent::MouseMove, back, input->mapToGlobal(back), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(input, &again);
    EXPECT_EQ(input->model().selection(), (Range{2, 11}));
}

TEST_F(TextInputTest, CopyAndPasteGoThroughTheClipboard) {
    input->set_text("one two");
    input->select_range(4, 7);
    send_keys(input, "ctrl-c");
    EXPECT_EQ(QApplication::clipboard()->text(), "two");
    send_keys(input, "ctrl-a ctrl-x");
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "one two");
    // Undoing the cut brings back the selection along with the text.
    send_keys(input, "ctrl-z");
    EXPECT_EQ(input->text(), "one two");
    EXPECT_EQ(input->model().selection(), (Range{0, 7}));
    // A single-line field turns the carriage return and the line feed into a space each, hence the
    // two spaces in the result.
    QApplication::clipboard()->setText("a\r\nb");
    send_keys(input, "end ctrl-v");
    EXPECT_EQ(input->text(), "one twoa  b");
    // A clipboard without text (an image) pastes nothing.
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_ARGB32));
    QApplication::clipboard()->setMimeData(image);
    send_keys(input, "ctrl-v");
    EXPECT_EQ(input->text(), "one twoa  b");
}

TEST_F(TextInputTest, AMaskedFieldKeepsItsSecretFromClipboardAndInputMethods) {
    input->set_masked(true);
    input->set_text("hunter2");
    QApplication::clipboard()->setText("before");
    // Neither copy nor cut touches the clipboard, and the cut leaves the text in place as well.
    send_keys(input, "ctrl-a ctrl-c ctrl-x");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(input->text(), "hunter2");
    for (auto q : {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
                   Qt::ImTextAfterCursor, Qt::ImCursorPosition, Qt::ImAnchorPosition})
        EXPECT_FALSE(query(q).isValid()) << q;
    const auto hints = Qt::InputMethodHints(query(Qt::ImHints).toInt());
    EXPECT_TRUE(hints & Qt::ImhSensitiveData);
    EXPECT_TRUE(hints & Qt::ImhHiddenText);
    EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);
    // An unmasked field answers the input method.
    other->set_text("a\U0001F600b");
    QInputMethodQueryEvent e(Qt::ImSurroundingText | Qt::ImCursorPosition);
    QApplication::sendEvent(other, &e);
    EXPECT_EQ(e.value(Qt::ImSurroundingText).toString(), QString::fromUtf8("a\U0001F600b"));
    // The caret is at the end: six bytes, but 1 + 2 + 1 = 4 UTF-16 units.
    EXPECT_EQ(e.value(Qt::ImCursorPosition).toInt(), 4);
    // An input method asking for the offset under a point gets UTF-16 units.
    other->setFocus();
    // Byte 5 is just after the emoji, which is unit 1 + 2 = 3.
    const auto point = other->element().caret_rect(other->model(), 5)->center();
    EXPECT_EQ(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImCursorPosition, point).toInt(), 3);
    // queryFocusObject() asks whatever has the focus, so the masked input must have it before the
    // next query.
    input->setFocus();
    EXPECT_FALSE(
        QGuiApplication::inputMethod()->queryFocusObject(Qt::ImCursorPosition, QPointF(2, 2)).isValid());
}

TEST_F(TextInputTest, APinyinCompositionCommitsAsOneUndoStep) {
    type("x");
    advance(2s);
    events.clear();
    // Each call replaces the preedit before it. The letters show in content(), while text() stays
    // at "x" and no event is sent until the commit.
    for (const char* pinyin : {"n", "ni", "nih", "niha", "nihao"}) press_ime(pinyin);
    EXPECT_EQ(input->model().content(), "xnihao");
    EXPECT_EQ(input->text(), "x");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(query(Qt::ImCursorRectangle).toRect().isValid());
    press_ime({}, "你好");
    EXPECT_EQ(input->text(), "x你好");
    EXPECT_EQ(events, std::vector{TextInputEvent::Changed});
    // One undo takes back the whole committed word and leaves the "x" typed before it.
    send_keys(input, "ctrl-z");
    EXPECT_EQ(input->text(), "x");
    // Cancelling over a selection gives the selection back.
    input->select_range(0, 1);
    // The preedit takes the place of the selected "x" while it is open, so cancelling has to
    // restore both the letter and the selection.
    press_ime("zh");
    press_ime({});
    EXPECT_EQ(input->model().content(), "x");
    EXPECT_EQ(input->model().selection(), (Range{0, 1}));
}

TEST_F(TextInputTest, EnterSubmitsASingleLineFieldAndBreaksAMultiLineOne) {
    type("a");
    events.clear();
    send_keys(input, "enter");
    EXPECT_EQ(events, std::vector{TextInputEvent::Submitted});
    EXPECT_EQ(vorn_qt::testing::logged("text input: submitted", "vorn_widgets::forms::text::actions").size(),
              1u);
    // A single-line field has no line to break, so the key leaves the text alone.
    send_keys(input, "shift-enter");
    EXPECT_EQ(input->text(), "a");
    input->set_multi_line(Rows{2, 4});
    events.clear();
    // Both keys insert a line feed now, and each insertion sends its own Changed.
    send_keys(input, "enter shift-enter");
    EXPECT_EQ(input->text(), "a\n\n");
    EXPECT_EQ(events, (std::vector{TextInputEvent::Changed, TextInputEvent::Changed}));
    events.clear();
    // Plain enter no longer submits in a multi-line field; this key does.
    send_keys(input, "ctrl-enter");
    EXPECT_EQ(events, std::vector{TextInputEvent::Submitted});
}

TEST_F(TextInputTest, UpAndDownMoveByRowsAndToTheEnds) {
    input->set_text("single");
    input->select_range(3, 3);
    // With a single row there is none below or above, so down goes to the end at 6 and up to the
    // start at 0.
    send_keys(input, "down");
    EXPECT_EQ(input->model().head(), 6u);
    send_keys(input, "up");
    EXPECT_EQ(input->model().head(), 0u);
    input->set_multi_line(Rows{3, 3});
    input->set_text("abc\ndef\nghi");
    // The second row starts at 4, so offset 5 is column 1. Up gives column 1 of the first row,
    // offset 1, and down gives 8 + 1 = 9.
    input->select_range(5, 5);
    send_keys(input, "up");
    EXPECT_EQ(input->model().head(), 1u);
    send_keys(input, "up");
    EXPECT_EQ(input->model().head(), 0u);
    input->select_range(5, 5);
    send_keys(input, "down");
    EXPECT_EQ(input->model().head(), 9u);
    // The last row has none below it, so the head goes to the end at 11 while the anchor stays at
    // 9.
    send_keys(input, "shift-down");
    EXPECT_EQ(input->model().selection(), (Range{9, 11}));
}

TEST_F(TextInputTest, FocusAndBlurAreToldOncePerChange) {
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(events, std::vector{TextInputEvent::Blurred});
    input->setFocus();
    // The input already has the focus, so the second call sends no event and Focused appears once.
    input->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(events, (std::vector{TextInputEvent::Blurred, TextInputEvent::Focused}));
}

TEST_F(TextInputTest, TheCaretBlinksEvery530MsOnlyWhileFocused) {
    // Restarts the phase, so that the 530 ms are counted from here and not from the focus change
    // in SetUp().
    input->edit([](TextModel& m) { m.reset_blink(); });
    EXPECT_TRUE(input->model().cursor_visible());
    advance(530ms);
    EXPECT_FALSE(input->model().cursor_visible());
    advance(530ms);
    EXPECT_TRUE(input->model().cursor_visible());
    type("a");  // typing shows the caret and restarts the phase; type() lets 50 ms pass
    // 50 ms from type() and 450 ms here make 500, still short of 530; the 30 ms below complete the
    // phase.
    advance(450ms);
    EXPECT_TRUE(input->model().cursor_visible());
    advance(30ms);
    EXPECT_FALSE(input->model().cursor_visible());
    other->setFocus();
    QApplication::processEvents();
    // Whether the caret was on or off at the blur does not matter, as long as it no longer
    // changes.
    const bool frozen = input->model().cursor_visible();
    advance(2s);
    EXPECT_EQ(input->model().cursor_visible(), frozen);
    // With reduced motion the caret shows and stays.
    theme::Theme::global().reduced_motion = true;
    input->setFocus();
    advance(2s);
    EXPECT_TRUE(input->model().cursor_visible());
}

TEST_F(TextInputTest, APlaceholderAndLabelNameTheFieldAndTheCaretIsTwoPixels) {
    input->set_placeholder("Search");
    EXPECT_EQ(input->accessibleName(), "Search");
    input->set_label("Find");
    EXPECT_EQ(input->accessibleName(), "Find");
    EXPECT_EQ(input->objectName(), "vorn-text-input");
    EXPECT_EQ(caret_width(16, 1), 2.0);
    // At a device pixel ratio of 2 the width is 1.5, which is three whole device pixels.
    EXPECT_EQ(caret_width(16, 2), 1.5);
    EXPECT_EQ(caret_width(8, 1), 1.0);
    // The focused empty field draws its caret at the left edge in the focus colour.
    input->edit([](TextModel& m) { m.reset_blink(); });
    // Taken right after the reset, while the caret is in its visible phase. The pixel columns
    // below equal widget coordinates at a device pixel ratio of 1: the caret fills 0 and 1 and
    // leaves 2 free.
    QImage shot = input->grab().toImage();
    const QColor caret = theme::Theme::global().palette.focus.qcolor();
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2).rgb(), caret.rgb());
    EXPECT_EQ(shot.pixelColor(1, shot.height() / 2).rgb(), caret.rgb());
    EXPECT_NE(shot.pixelColor(2, shot.height() / 2).rgb(), caret.rgb());
}

TEST_F(TextInputTest, ALongSingleLineScrollsToKeepTheCaretInView) {
    // 200 wide letters are far wider than the 320 px window, and set_text() leaves the caret at
    // their end.
    input->set_text(std::string(200, 'w'));
    input->repaint();
    const auto& el = input->element();
    EXPECT_GT(el.scroll_offset().x(), 0);
    // The caret's right edge is the field's right edge, and the scroll stays within the text.
    const auto caret = el.caret_rect(input->model(), input->model().head());
    ASSERT_TRUE(caret);
    // caret_rect() answers in widget coordinates with the scroll already taken off, so its x can
    // be compared with the field's width.
    EXPECT_NEAR(caret->x() + caret_width(16, input->devicePixelRatioF()), input->width(), 0.01);
    // The furthest scroll is the text plus the caret's own width, less the width of the field.
    EXPECT_LE(el.scroll_offset().x(), el.text_width() + caret_width(16, 1) - input->width());
    send_keys(input, "home");
    input->repaint();
    EXPECT_EQ(input->element().scroll_offset().x(), 0);
    // Leaving the field scrolls it back to its start.
    send_keys(input, "end");
    input->repaint();
    EXPECT_GT(input->element().scroll_offset().x(), 0);
    other->setFocus();
    input->repaint();
    EXPECT_EQ(input->element().scroll_offset().x(), 0);
}

TEST_F(TextInputTest, AFixedHeightMultiLineFieldScrollsToTheCaretsRow) {
    input->set_multi_line(Rows{2, 2});
    input->set_text("1\n2\n3\n4\n5\n6");
    // Gives the input its new height now instead of at the next turn of the event loop; the check
    // on height() needs it.
    window->layout()->activate();
    const qreal lh = input->element().last_layout()->line_height;
    EXPECT_EQ(input->height(), int(2 * lh));
    input->repaint();
    // The caret is in the sixth row and two rows fit, so the fifth and sixth show and four are
    // scrolled away.
    EXPECT_EQ(input->element().scroll_offset().y(), 4 * lh);
    // Five moves lead from the sixth row to the first, which brings the scroll back to 0.
    send_keys(input, "up up up up up");
    input->repaint();
    EXPECT_EQ(input->element().scroll_offset().y(), 0);
}

TEST_F(TextInputTest, ASelectionOverThreeLinesCoversTheMiddleLineFully) {
    input->set_multi_line(Rows{3, 3});
    input->set_text("abc\n\nxyz");
    const auto& lay = *input->element().last_layout();
    const qreal lh = lay.line_height;
    const qreal full = input->width();
    // "abc" starts at 0, the empty line at 4 and "xyz" at 5, so 1 to 6 runs from after the "a" to
    // after the "x". Lines whose line feed is selected are covered up to the right edge, and so
    // the empty one gets a full bar.
    const auto rects = selection_rects(*lay.lines, lh, full, 1, 6);
    ASSERT_EQ(rects.size(), 3u);
    const qreal x1 = lay.lines->at(0).position(1, lh)->x();
    // Positions count from the start of their own line: offset 6 less 5 is 1.
    const qreal x6 = lay.lines->at(2).position(1, lh)->x();
    EXPECT_EQ(rects[0], QRectF(x1, 0, full - x1, lh));
    EXPECT_EQ(rects[1], QRectF(0, lh, full, lh));
    EXPECT_EQ(rects[2], QRectF(0, 2 * lh, x6, lh));
}

// Backgrounds first, then the selection, then the text: a highlighted word that is selected shows the
// selection colour, not the highlight.
TEST_F(TextInputTest, TheSelectionIsPaintedOverAHighlightersBackground) {
    const QColor wash(250, 250, 0);
    input->set_highlighter([&](std::string_view) {
        return std::vector<Span>{{{0, 8}, {wash, std::nullopt, QColor(10, 10, 10)}}};
    });
    input->set_text("iiiiiiii rest");
    const auto& lay = *input->element().last_layout();
    const qreal lh = lay.line_height;
    const QPointF origin = lay.bounds.topLeft();
    // Halfway between the fourth and fifth letter, in the row's upper quarter: background only, no ink.
    const auto x4 = lay.lines->at(0).position(4, lh)->x();
    const QPoint probe = (origin + QPointF(x4, lh * 0.15)).toPoint();
    const auto colour_at = [&] { return input->grab().toImage().pixelColor(probe).rgb(); };
    EXPECT_EQ(colour_at(), wash.rgb());
    // 2 to 6 lies inside the highlight and holds the probed place at offset 4, so just the
    // selection can have changed the colour there.
    input->edit([](TextModel& m) { m.select_range(2, 6); });
    EXPECT_NE(colour_at(), wash.rgb());
}

TEST_F(TextInputTest, ClicksOnBulletsLandOnClusterBoundaries) {
    input->set_masked(true);
    // The middle letter takes two bytes, so the valid offsets are 0, 1, 3 and 4.
    input->set_text("a\u00f1b");
    const auto& lay = *input->element().last_layout();
    const auto& line = lay.lines->at(0);
    // The line holds bullets of three bytes each, so the second one covers 3 to 6 in the displayed
    // text although its letter covers 1 to 3 in the content.
    const qreal left_of_second = line.position(3, lay.line_height)->x() + 1;
    const qreal right_of_second = line.position(6, lay.line_height)->x() - 1;
    const qreal y = lay.line_height / 2;
    // One pixel inside either edge picks the nearer side, and the answer is a content offset: 1 or
    // 3, not 2, which would split the letter.
    EXPECT_EQ(input->index_for_point({left_of_second, y}), 1u);
    EXPECT_EQ(input->index_for_point({right_of_second, y}), 3u);
    auto* face = QAccessible::queryAccessibleInterface(input);
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->text(QAccessible::Value).isEmpty());
    EXPECT_TRUE(face->state().passwordEdit);
    other->set_text("open");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(other)->text(QAccessible::Value), "open");
}

TEST_F(TextInputTest, ADisabledFieldRefusesClicksAndEditsButCopies) {
    input->set_text("keep me");
    input->set_disabled(true);
    EXPECT_EQ(input->cursor().shape(), Qt::ForbiddenCursor);
    // Selecting from program code still works on a disabled field; the click after it must not
    // move this selection.
    input->select_range(0, 4);
    click(point_of(6));
    EXPECT_EQ(input->model().selection(), (Range{0, 4}));
    // The cut copies "keep" but removes nothing, and neither backspace nor paste changes the text.
    send_keys(input, "ctrl-x backspace ctrl-v");
    EXPECT_EQ(input->text(), "keep me");
    EXPECT_EQ(QApplication::clipboard()->text(), "keep");
}

TEST_F(TextInputTest, ASecondaryClickKeepsASelectionItLandsIn) {
    input->set_text("hello world");
    input->select_range(0, 5);
    click(point_of(2), Qt::RightButton);
    EXPECT_EQ(input->model().selection(), (Range{0, 5}));
    // Offset 8 is outside the selection of 0 to 5, so the caret goes there and the selection is
    // dropped.
    click(point_of(8), Qt::RightButton);
    EXPECT_EQ(input->model().selection(), (Range{8, 8}));
}

TEST_F(TextInputTest, MinRowsAboveMaxRowsStopsAtLayout) {
    // This style runs the test program anew for the child process instead of going on from a bare
    // fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Setting the rows does not check them. The stop comes from ensure_layout(), which element()
    // reaches because the input is visible.
    EXPECT_DEATH(
        {
            input->set_multi_line(Rows{4, 2});
            (void)input->element();
        },
        "min > max. min = 4, max = 2");
}

TEST_F(TextInputTest, ACompositionInsideAHighlightIsUnderlinedInTheTextColour) {
    const QColor red(200, 0, 0), ink(10, 10, 10), wash(250, 250, 0);
    const std::vector<Span> spans = {{{0, 5}, {wash, std::nullopt, red}},
                                     {{1, 3}, {std::nullopt, std::nullopt, ink}}};
    // Runs are cut at each edge of a span, so 0 to 5 and 1 to 3 give 0 to 1, 1 to 3 and 3 to 5.
    // Where both apply, the later span's text colour replaces the earlier one.
    const auto runs = style_runs(spans, true, 7);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].range, (Range{0, 1}));
    EXPECT_EQ(runs[0].format.foreground().color(), red);
    EXPECT_FALSE(runs[0].format.fontUnderline());
    EXPECT_EQ(runs[1].range, (Range{1, 3}));
    EXPECT_EQ(runs[1].format.foreground().color(), ink);
    EXPECT_EQ(runs[1].format.background().color(), wash);  // a background carries on under the composition
    EXPECT_TRUE(runs[1].format.fontUnderline());
    EXPECT_EQ(runs[2].range, (Range{3, 5}));  // 5..7 is held by no span and keeps the base style
    // The input feeds its highlighter the content, never a masked one.
    int asked = 0;
    input->set_highlighter([&](std::string_view) {
        ++asked;
        return std::vector<Span>{};
    });
    input->set_text("word");
    (void)input->element();
    // The layout decides when to ask, so the test requires some call and not an exact number.
    EXPECT_GT(asked, 0);
    const int before = asked;
    // Masking marks the layout dirty, so element() lays out again, and the count shows that this
    // time the highlighter was left out.
    input->set_masked(true);
    (void)input->element();
    EXPECT_EQ(asked, before);
}

}  // namespace
