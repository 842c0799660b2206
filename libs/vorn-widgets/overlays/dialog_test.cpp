/*
 * Drives the dialog through key presses, mouse presses and button signals, then checks focus,
 * geometry, colours, accessibility, call order and log lines. The base fixture supplies a shown,
 * active window with a focused opener button, to which focus has to return on closing, and two
 * derived fixtures add a recording prompt and a full-window dialog. A typical test opens a dialog,
 * moves the clock with `advance` past the entry animation, acts, and reads the result. The close
 * handlers here only count, record or do nothing, so a closed dialog can still be inspected, and
 * the test itself deletes it.
 */
#include "vorn-widgets/overlays/dialog.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"
#include "vorn-widgets/overlays/overlay_test_support.hpp"
#include "vorn-widgets/primitives/backdrop.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/primitives/layer.hpp"

namespace vorn_widgets::overlays {
namespace {

using vorn_platform::logging::Level;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;
using namespace std::chrono_literals;

using Window = overlay_test::EscapeCountingWindow;
using forms::text::TextInput;
using forms::text::TextInputEvent;
using overlay_test::press;

// The input is made without a parent; the caller hands it to a dialog, so nothing here deletes it.
TextInput* field(std::string_view text) {
    auto* f = new TextInput();
    f->set_text(text);
    return f;
}

class DialogTest : public test::KitTest {
  protected:
    // The order matters: Qt reports a focus widget only for the active window, so the window is
    // shown and activated before the opener takes focus. The opener then holds focus when a dialog
    // opens, which is what the later checks for its return rely on.
    void SetUp() override {
        KitTest::SetUp();
        window_ = std::make_unique<Window>();
        window_->resize(800, 600);
        auto* column = new QVBoxLayout(window_.get());
        opener_ = new QPushButton("open", window_.get());
        opener_->setObjectName("opener");
        column->addWidget(opener_);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        opener_->setFocus();
    }
    // A dialog with a field and a button in its body whose close handler counts and deletes it.
    Dialog* open_dialog(bool close_on_scrim = true, bool full_window = false) {
        // The handler only counts, so the returned pointer stays valid after closing. That lets a
        // test call `close_dialog` a second time or read state, and it leaves the deletion to the
        // test.
        auto* d = new Dialog(
            "doc-test", "Title", [this] { ++closes_; }, opener_);
        d->set_description("Described");
        field_ = field("text");
        d->add_child(field_);
        d->set_close_on_scrim(close_on_scrim);
        d->set_full_window(full_window);
        d->open();
        return d;
    }
    // Owns the opener and the layout through Qt's parent links; it must outlive the dialogs raised
    // in it.
    std::unique_ptr<Window> window_;
    QPushButton* opener_ = nullptr;
    // Belongs to the dialog opened last; each open replaces it, so use it only while that dialog
    // lives.
    TextInput* field_ = nullptr;
    // Adds up over all dialogs of one test, so a test that loops over cases sets it back to 0
    // before each one.
    int closes_ = 0;
};

TEST_F(DialogTest, escapeWithAnyModifiersClosesOnceAndGoesNoFurther) {
    for (const char* keys : {"escape", "shift-escape", "ctrl-escape", "alt-escape"}) {
        closes_ = 0;
        // Each round expects exactly one closing line; without the clearing, the second round
        // would find two.
        vorn_platform::logging::capture_log::clear();
        Dialog* d = open_dialog();
        // No first field was named, so focus rests on the takeover's own handle and not on the
        // text field in the body.
        EXPECT_EQ(QApplication::focusWidget(), d->takeover()->handle()) << keys;
        // The key goes to the field inside the dialog, so this also shows that a focused child
        // does not keep Escape from closing it.
        send_keys(field_, keys);
        EXPECT_EQ(QApplication::focusWidget(), opener_) << keys;
        d->close_dialog();  // closed already: nothing runs again
        EXPECT_EQ(closes_, 1) << keys;
        EXPECT_EQ(logged("dialog doc-test: closed", "vorn_widgets::overlays::dialog").size(), 1u) << keys;
        // The window counts the Escapes that reach it; 0 means the dialog used the key up.
        EXPECT_EQ(window_->escapes, 0) << keys;
        delete d;
    }
}

TEST_F(DialogTest, aScrimPressClosesOnlyWhenAllowedAndPanelPressesNeverDo) {
    struct Case {
        bool allowed;
        Qt::MouseButton button;
        bool on_panel;
        int closes;
    };
    // The first case is the one that closes. The others each change one thing about it: closing
    // not allowed, another mouse button, or a press on the panel.
    for (const Case& c : {Case{true, Qt::LeftButton, false, 1}, Case{false, Qt::LeftButton, false, 0},
                          Case{true, Qt::RightButton, false, 0}, Case{true, Qt::MiddleButton, false, 0},
                          Case{true, Qt::LeftButton, true, 0}}) {
        closes_ = 0;
        Dialog* d = open_dialog(c.allowed);
        // Lets the panel finish rising, so the press positions below refer to its final place.
        advance(300ms);
        // Points are in the pressed widget's own coordinates. The scrim fills the 800 px window
        // and the 440 px panel starts at x = (800 − 440) / 2 = 180, so (2, 2) on the scrim is well
        // clear of the panel.
        if (c.on_panel)
            press(d, QPoint(5, 5), c.button);
        else
            press(d->backdrop(), QPoint(2, 2), c.button);
        EXPECT_EQ(closes_, c.closes) << c.allowed << " " << c.button << " " << c.on_panel;
        delete d;
    }
}

TEST_F(DialogTest, thePanelIsCentredOverItsScrimAndRaisedAboveThePage) {
    Dialog* d = open_dialog();
    advance(300ms);
    auto* raised = d->backdrop()->raised();
    EXPECT_EQ(raised->parentWidget(), window_.get());
    EXPECT_EQ(raised->geometry(), window_->rect());
    const QRect panel(d->mapTo(window_.get(), QPoint(0, 0)), d->size());
    // 27.5 rem at 16 px each is 440 px.
    EXPECT_EQ(panel.width(), 440);
    // QRect's centre is a whole pixel: a panel from 180 to 619 gives 399, not 400, hence the
    // tolerance of 1.
    EXPECT_NEAR(panel.center().x(), 400, 1);
    EXPECT_NEAR(panel.center().y(), 300, 1);
    EXPECT_FLOAT_EQ(d->entry(), 1.0f);
    EXPECT_FLOAT_EQ(d->backdrop()->opacity(), 1.0f);
    delete d;
}

// A tall body scrolls inside a panel that keeps 38 px clear above and below at every height of the window.
TEST_F(DialogTest, aTallPanelFollowsTheWindowsHeight) {
    auto* d = new Dialog(
        "doc-test", "Title", [this] { ++closes_; }, opener_);
    auto* tall = new QWidget();
    // Taller than any window below, so the panel's height is set by its bound and not by its
    // content: 400 − 2 × 38 = 324, and likewise 224 and 724.
    tall->setMinimumHeight(2000);
    d->add_child(tall);
    d->open();
    advance(300ms);
    // The panel grows with its body up to the window's height less 38 px above and below.
    for (const auto& [window, panel_height] : {std::pair{400, 324}, {300, 224}, {800, 724}}) {
        window_->resize(800, window);
        QApplication::processEvents();
        QApplication::processEvents();  // the layouts the new bound asked for
        const QRect panel(d->mapTo(window_.get(), QPoint(0, 0)), d->size());
        EXPECT_EQ(panel.height(), panel_height) << window;

        EXPECT_NEAR(panel.center().y(), window / 2, 1) << window;
    }
    delete d;
}

TEST_F(DialogTest, footerButtonsShowTheirWholeLabelsAndGoOnToAnotherLineWhenTheRowIsFull) {
    // The buttons of the "changed on disk" question in either language.
    const std::vector<std::vector<QString>> questions = {
        {"Cancel", "Reload from Disk", "Save a Copy…", "Keep Mine"},
        {"取消", "从磁盘重新载入", "另存副本…", "保留我的"},
    };
    for (const auto& labels : questions) {
        auto* d = new Dialog(
            "office-conflict", "report.docx changed on disk", [] {}, opener_);
        d->set_description("Choose which version to keep.");
        // Collects the buttons in the order they were added. The footer makers capture it by
        // reference, so it has to live for as long as one of them may run.
        std::vector<buttons::Button*> shown;
        for (const QString& label : labels)
            d->add_footer([&shown, label](Dialog::Close) {
                shown.push_back(new buttons::Button("choice", label));
                return shown.back();
            });
        d->open();
        advance(300ms);
        // Starts as a null rectangle, which intersects nothing, so the first button passes the
        // overlap check.
        QRect before;
        for (auto* b : shown) {
            const QRect at(b->mapTo(d, QPoint(0, 0)), b->size());
            // A button squeezed below its size hint would cut its label; a full row has to wrap
            // instead.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->label().toStdString();
            EXPECT_TRUE(d->rect().adjusted(24, 24, -24, -24).contains(at)) << b->label().toStdString();
            EXPECT_FALSE(at.intersects(before)) << b->label().toStdString();
            // After the loop this holds the last button's rectangle. QRect's right edge is its
            // last pixel inside, so with 24 px of padding in a 440 px panel it is 440 − 24 − 1 =
            // 415.
            before = at;
        }
        // The last button ends the row at the panel's right padding.
        EXPECT_EQ(before.right(), d->width() - 24 - 1);
        delete d;
    }
}

TEST_F(DialogTest, underReducedMotionTheDialogAndScrimStandInPlaceAfterOneMillisecond) {
    theme::Theme::global().reduced_motion = true;
    Dialog* d = open_dialog();
    // No time has passed yet, so the entry is still short of its end; this makes the checks after
    // one millisecond meaningful.
    EXPECT_LT(d->entry(), 1.0f);
    advance(1ms);
    EXPECT_FLOAT_EQ(d->entry(), 1.0f);
    EXPECT_FLOAT_EQ(d->backdrop()->opacity(), 1.0f);
    delete d;
}

TEST_F(DialogTest, enterRunsOnlyForTheFirstFieldAndIsSwallowedElsewhere) {
    auto* d = new Dialog(
        "doc-enter", "Title", [] {}, opener_);
    auto* first = field("a");
    auto* other = field("b");
    d->add_child(first);
    d->add_child(other);
    d->set_focus_first(first);
    int entered = 0;
    int other_submitted = 0;
    // Watches the second field's own signal: a count of 0 shows that Enter was stopped before that
    // field could submit, not merely that the dialog's handler stayed quiet.
    QObject::connect(other, &TextInput::input_event, [&](TextInputEvent e) {
        if (e == TextInputEvent::Submitted) ++other_submitted;
    });
    // Comes after `set_focus_first`, because taking Enter without a named field ends the program.
    // The maker gets the close action but ignores it here, so Enter counts and the dialog stays
    // open for the next checks.
    d->set_on_enter([&](Dialog::Close) { return [&] { ++entered; }; });
    d->open();
    EXPECT_EQ(QApplication::focusWidget(), first);
    send_keys(other, "enter");
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(other_submitted, 0);
    send_keys(first, "enter");
    EXPECT_EQ(entered, 1);
    // Focus that comes back to the dialog itself goes on to the first field.
    d->takeover()->handle()->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), first);
    delete d;
}

TEST_F(DialogTest, tabStaysInsideTheOpenDialog) {
    auto* d = new Dialog(
        "doc-tab", "Title", [] {}, opener_);
    auto* a = field("a");
    auto* b = field("b");
    d->add_child(a);
    d->add_child(b);
    d->open();
    // The second field is the last stop, so Tab has to wrap to the first, and Shift+Tab from there
    // back to the last.
    send_keys(b, "tab");
    EXPECT_EQ(QApplication::focusWidget(), a);
    send_keys(a, "shift-tab");
    EXPECT_EQ(QApplication::focusWidget(), b);
    delete d;
}

TEST_F(DialogTest, theDialogReportsItsRoleNameAndDescriptionInEitherLayout) {
    for (bool full_window : {false, true}) {
        Dialog* d = open_dialog(true, full_window);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(d);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Dialog) << full_window;
        EXPECT_EQ(a->text(QAccessible::Name), "Title") << full_window;
        EXPECT_EQ(a->text(QAccessible::Description), "Described") << full_window;
        delete d;
    }
}

// The statement runs in a child process that is expected to die inside `set_on_enter`, so the
// dialog made there needs no deletion. The last argument is matched against what the process
// prints to its error output.
TEST_F(DialogTest, aDialogThatTakesEnterWithoutItsFieldStops) {
    EXPECT_DEATH(
        {
            auto* d = new Dialog(
                "doc-bad", "Title", [] {}, opener_);
            d->set_on_enter([](Dialog::Close c) { return c; });
        },
        "a dialog that takes Enter names its field with focus_first");
}

// Adds a prompt whose close and submit handlers write to one shared list, so a test can check
// which ran first and not only that both ran.
class PromptTest : public DialogTest {
  protected:
    PromptDialog* prompt(std::string_view text) {
        input_ = field(text);
        auto* p = new PromptDialog(
            "doc-bookmark", "Bookmark", input_, [this] { order_.push_back("close"); }, opener_);
        // Refuses two texts, since the dialog treats them differently: "taken" is marked as an
        // error, while empty text only disables submitting. Other text is accepted.
        p->set_validator([](const QString& t) -> std::optional<QString> {
            if (t.isEmpty()) return QStringLiteral("Name the bookmark");
            if (t == "taken") return QStringLiteral("That name is taken");
            return std::nullopt;
        });
        p->set_on_submit([this](const QString& t) { order_.push_back("submit " + t.toStdString()); });
        p->open();
        return p;
    }
    buttons::Button* submit_button(PromptDialog* p) {
        return dynamic_cast<buttons::Button*>(vorn_qt::testing::find_by_id(p, "submit"));
    }
    TextInput* input_ = nullptr;
    std::vector<std::string> order_;
};

TEST_F(PromptTest, aPrefilledPromptOpensWithItsTextSelectedSoTypingReplacesIt) {
    PromptDialog* p = prompt("intro");
    EXPECT_EQ(QApplication::focusWidget(), input_);
    // The range covers all five characters of "intro", so the typed "x" replaces the whole text.
    EXPECT_EQ(input_->model().selection(), (forms::text::Range{0, 5}));
    send_keys(input_, "x");
    EXPECT_EQ(input_->text(), "x");
    delete p;
}

TEST_F(PromptTest, theValidatorMarksNonEmptyInvalidTextAndEnterOnlyHoldsItBack) {
    // The text is invalid from the start, so the marks checked next come from validation at
    // opening, before any edit.
    PromptDialog* p = prompt("taken");
    QWidget* error = vorn_qt::testing::find_by_id(p, "error");
    EXPECT_TRUE(p->input_frame()->invalid());
    // Asks whether the message would show if the prompt did, so the answer reflects the message's
    // own hidden state.
    EXPECT_TRUE(error->isVisibleTo(p));
    EXPECT_EQ(submit_button(p)->mode(), buttons::Pressable::Mode::Disabled);
    // Enter bypasses the disabled button, so the prompt has to validate here as well: it logs the
    // validator's message, stays open and calls neither handler.
    send_keys(input_, "enter");
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::overlays::dialogs",
                           "prompt dialog doc-bookmark: held back, That name is taken"));
    EXPECT_FALSE(p->closed());
    EXPECT_TRUE(order_.empty());
    // Empty text that is refused only disables submitting.
    input_->set_text("");
    // The validator still returns a message for empty text, yet neither the frame nor the message
    // shows it.
    EXPECT_FALSE(p->input_frame()->invalid());
    EXPECT_FALSE(error->isVisibleTo(p));
    EXPECT_EQ(submit_button(p)->mode(), buttons::Pressable::Mode::Disabled);
    delete p;
}

TEST_F(PromptTest, submittingClosesFirstThenHandsTheTextOn) {
    PromptDialog* p = prompt("taken");
    // Changing the text validates again, which turns the disabled submit button active.
    input_->set_text("chapter");
    EXPECT_EQ(submit_button(p)->mode(), buttons::Pressable::Mode::Active);
    send_keys(input_, "enter");
    // Enter went through the input's own Enter action: its Submitted is what the dialog acted on.
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::forms::text::actions", "text input: submitted"));
    // The close handler runs before the text is handed on, so a submit handler must not count on
    // the prompt still being open.
    EXPECT_EQ(order_, (std::vector<std::string>{"close", "submit chapter"}));
    EXPECT_TRUE(
        was_logged(Level::Info, "vorn_widgets::overlays::dialogs", "prompt dialog doc-bookmark: sent"));
    EXPECT_EQ(logged("dialog doc-bookmark: closed").size(), 1u);
    delete p;
    EXPECT_EQ(QApplication::focusWidget(), opener_);
}

TEST_F(PromptTest, theInputsFrameIsDrawnInDangerWhileMarkedAndInFocusOrBorderStrongOtherwise) {
    PromptDialog* p = prompt("taken");
    advance(300ms);
    const auto& pal = theme::Theme::global().palette;
    // The middle of the frame's top edge: the 1 px border, clear of the rounded corners.
    auto border = [p] {
        forms::Input* frame = p->input_frame();
        return frame->grab().toImage().pixelColor(frame->width() / 2, 0).rgb();
    };
    EXPECT_EQ(p->input_frame()->text_input(), input_);
    // The input also has focus at this point, so danger wins over the focus colour.
    EXPECT_EQ(border(), pal.danger.qcolor().rgb());
    input_->set_text("chapter");
    EXPECT_EQ(border(), pal.focus.qcolor().rgb());
    auto* other = field("other");
    p->add_child(other);
    // Qt keeps a child added to an already visible parent hidden until it is shown, and a hidden
    // widget cannot take focus.
    other->show();
    other->setFocus();
    // Stops the test if focus did not move, since the last colour check means something only with
    // the prompt's input unfocused.
    ASSERT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(border(), pal.border_strong.qcolor().rgb());
    delete p;
}

TEST_F(DialogTest, aDangerConfirmPaintsItsButtonInTheDangerSchemeAndConfirmsAfterClosing) {
    std::vector<std::string> order;
    auto* c = new ConfirmDialog(
        "settings-delete", "Delete?", "All files go.", [&] { order.push_back("close"); }, opener_);
    c->set_danger(true);
    c->set_confirm_label("Delete");
    c->set_on_confirm([&] { order.push_back("confirm"); });
    c->open();
    auto* confirm = dynamic_cast<buttons::Button*>(vorn_qt::testing::find_by_id(c, "confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->label(), "Delete");
    EXPECT_EQ(
        confirm->face().background,
        buttons::button_colors(buttons::ButtonVariant::Danger, theme::Theme::global().palette).background);
    // Emits the signal directly, so only the dialog's reaction to a click is tested, not the mouse
    // handling.
    Q_EMIT confirm->clicked();
    EXPECT_EQ(order, (std::vector<std::string>{"close", "confirm"}));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::overlays::dialogs",
                           "confirm dialog settings-delete: confirmed"));
    delete c;
}

class FullWindowDialogTest : public DialogTest {
  protected:
    // The "Done" button keeps its own copy of the close action, and the connection ends with the
    // button, so closing through the footer takes the same route as in real use.
    Dialog* open_full_window() {
        auto* d = new Dialog(
            "doc-export", "Export", [this] { ++closes_; }, opener_);
        d->set_description("To a file");
        field_ = field("name");
        d->add_child(field_);
        d->add_footer([](Dialog::Close close) {
            auto* b = new buttons::Button("done", "Done");
            QObject::connect(b, &buttons::Button::clicked, b, [close] { close(); });
            return b;
        });
        d->set_full_window(true);
        d->open();
        return d;
    }
    QWidget* close_button(Dialog* d) { return vorn_qt::testing::find_by_id(d, "close"); }
};

TEST_F(FullWindowDialogTest, itCoversTheWindowBelowTheTitleBarAndFollowsItsResizes) {
    Dialog* d = open_full_window();
    advance(300ms);
    EXPECT_EQ(d->raised()->objectName(), "raised");
    EXPECT_EQ(d->raised()->priority(), 1u);
    // This layout covers the window itself and makes no scrim, so code that handles both layouts
    // must expect null here.
    EXPECT_EQ(d->backdrop(), nullptr);
    // No events are processed between the resize and the check, so the dialog has to follow during
    // the resize itself. At 800 × 600 it stands at y = 38 and is 562 px high.
    for (const QSize window : {QSize(800, 600), QSize(1024, 700), QSize(640, 480)}) {
        window_->resize(window);
        const QRect covered(d->mapTo(window_.get(), QPoint(0, 0)), d->size());
        EXPECT_EQ(covered, QRect(0, 38, window.width(), window.height() - 38)) << window.width();
    }
    delete d;
}

TEST_F(FullWindowDialogTest, itRisesSixteenPixelsIntoPlaceAsItFadesIn) {
    Dialog* d = open_full_window();
    // At progress 0 the whole rise is still to come: 38 + 16 = 54.
    EXPECT_EQ(d->raised()->pos(), QPoint(0, 54));
    // The remaining rise is (1 − 0.875) × 16 = 2 px, so the top stands at 38 + 2 = 40.
    advance(100ms);  // eased 1 − 0.5³
    EXPECT_NEAR(d->entry(), 0.875f, 0.01f);
    EXPECT_EQ(d->raised()->pos(), QPoint(0, 40));
    advance(200ms);
    EXPECT_EQ(d->raised()->pos(), QPoint(0, 38));
    delete d;
}

TEST_F(FullWindowDialogTest, itsHeaderBarCarriesTheTitleAndANamedCloseButtonThatClosesOnce) {
    Dialog* d = open_full_window();
    advance(300ms);
    auto* close = dynamic_cast<buttons::IconButton*>(close_button(d));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->icon(), primitives::IconName::X);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(close);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Close");
    // The button stands at the bar's right end, level with the title, above the body.
    const QRect button(close->mapTo(d, QPoint(0, 0)), close->size());
    QWidget* body = vorn_qt::testing::find_by_id(d, "body");
    EXPECT_NEAR(button.right(), d->width() - 1 - 24, 1);
    EXPECT_LT(button.bottom(), body->y());
    Q_EMIT close->clicked();
    // The second click reaches a dialog that is already closed but not deleted; the count and the
    // log must both stay at one.
    Q_EMIT close->clicked();
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(logged("dialog doc-export: closed", "vorn_widgets::overlays::dialog").size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), opener_);
    delete d;
}

TEST_F(FullWindowDialogTest, escapeAndFooterItemsCloseItAndHandFocusBack) {
    // The first two strings are also the keys to send; "footer" selects the button's route
    // instead.
    for (const char* how : {"escape", "shift-escape", "footer"}) {
        closes_ = 0;
        vorn_platform::logging::capture_log::clear();
        Dialog* d = open_full_window();
        EXPECT_EQ(QApplication::focusWidget(), d->takeover()->handle()) << how;
        if (std::string(how) == "footer")
            Q_EMIT dynamic_cast<buttons::Button*>(vorn_qt::testing::find_by_id(d, "done"))->clicked();
        else
            send_keys(field_, how);
        EXPECT_EQ(closes_, 1) << how;
        EXPECT_EQ(logged("dialog doc-export: closed").size(), 1u) << how;
        EXPECT_EQ(QApplication::focusWidget(), opener_) << how;
        EXPECT_EQ(window_->escapes, 0) << how;
        delete d;
    }
}

TEST_F(FullWindowDialogTest, withoutChildrenTheBodyStillFillsTheRoomAboveTheFooter) {
    auto* d = new Dialog(
        "doc-empty", "Empty", [] {}, opener_);
    d->add_footer([](Dialog::Close) { return new buttons::Button("ok", "OK"); });
    d->set_full_window(true);
    d->open();
    advance(300ms);
    // The body is found although no child was added. What lies between its bottom edge and the
    // dialog's is the button's height plus 16 px above and below, so a body that failed to stretch
    // would leave a larger gap.
    QWidget* body = vorn_qt::testing::find_by_id(d, "body");
    QWidget* ok = vorn_qt::testing::find_by_id(d, "ok");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->width(), d->width());
    // Only the footer band (its padding and button) stands below the body.
    EXPECT_NEAR(d->height() - (body->y() + body->height()), ok->height() + 2 * 16, 2);
    delete d;
}

}  // namespace
}  // namespace vorn_widgets::overlays
