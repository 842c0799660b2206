/*
 * Exercises banners, inline messages, empty states and update banners as real widgets within the
 * kit's test fixture. Children are mostly looked up by id, and buttons are driven by emitting
 * their signals, except in one test that sends mouse events. Layout tests resize a widget and
 * process events before they read its geometry, and the entrance test moves time with `advance`.
 * Several tests change the global theme's density, motion or mode before checking what the widgets
 * make of it.
 */
#include "vorn-widgets/feedback/messages.hpp"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/feedback/states.hpp"
#include "vorn-widgets/feedback/update_banner.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/motion/progress.hpp"
#include "vorn-widgets/primitives/icon.hpp"

namespace vorn_widgets::feedback {
namespace {

using namespace std::chrono_literals;
using vorn_qt::ids::find;

class MessagesTest : public test::KitTest {};

TEST_F(MessagesTest, bannersReportTheirKindsRoleAndMessage) {
    struct Case {
        MessageKind kind;
        QAccessible::Role role;
    };
    for (const Case& c :
         {Case{MessageKind::Info, QAccessible::StatusBar}, Case{MessageKind::Success, QAccessible::StatusBar},
          Case{MessageKind::Warning, QAccessible::AlertMessage},
          Case{MessageKind::Danger, QAccessible::AlertMessage}}) {
        Banner b("doc-banner", "Read only", c.kind);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
        // A fatal check, because the next lines dereference the interface.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), "Read only");
    }
}

TEST_F(MessagesTest, aBannersActionAndDismissCallTheirHandlersOnce) {
    Banner b("doc-banner", "Read only", MessageKind::Info);
    // The button does not exist until a dismiss handler is set.
    EXPECT_EQ(find(&b, "dismiss"), nullptr);
    int acted = 0, dismissed = 0;
    b.set_action("Edit anyway", [&] { ++acted; });
    b.set_on_dismiss([&] { ++dismissed; });
    // Emitting the signal runs the connected handler before the statement returns, so the counters
    // can be read right away and the banner need not be visible.
    Q_EMIT static_cast<buttons::Button*>(find(&b, "action"))->clicked();
    Q_EMIT static_cast<buttons::IconButton*>(find(&b, "dismiss"))->clicked();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(dismissed, 1);
    // A hidden widget gets its resize event only when it is shown, so the button's place is read
    // after `show()`.
    b.resize(500, b.sizeHint().height());
    b.show();
    QWidget* dismiss = find(&b, "dismiss");
    // `QRect::right()` is the last pixel inside the rectangle, so 1 is added to get the outer
    // edge: 500 - (495 + 1) = 4.
    EXPECT_EQ(b.width() - (dismiss->geometry().right() + 1), 4);
}

// A long message wraps in a narrow window and the action link moves to the next line, instead of the
// banner asking for more width.
TEST_F(MessagesTest, aNarrowBannerWrapsItsMessageAndPutsTheActionBelow) {
    Banner b("doc-banner", "This document was opened read-only because another person is editing it",
             MessageKind::Warning);
    b.set_action("Edit anyway", [] {});
    b.set_on_dismiss([] {});
    b.show();
    // The long message must not add its one-line width to the minimum, or the window could not be
    // made narrow.
    EXPECT_LT(b.minimumSizeHint().width(), 200);
    auto* text = b.findChild<QLabel*>();
    QWidget* action = find(&b, "action");
    struct Case {
        int width;
        bool action_below;
    };
    for (const Case& c : {Case{1200, false}, Case{360, true}}) {
        // The height is asked for at the case's own width, because the wrapped text at 360 px
        // needs more lines than at 1200 px.
        b.resize(c.width, b.heightForWidth(c.width));
        QApplication::processEvents();
        // Text and link sit in the nested content row, so both are mapped to the banner's
        // coordinates before they are compared.
        const QRect t(text->mapTo(&b, QPoint(0, 0)), text->size());
        const QRect a(action->mapTo(&b, QPoint(0, 0)), action->size());
        // The link counts as below only if its top lies past the text's last pixel row; side by
        // side, the two overlap vertically.
        EXPECT_EQ(a.top() > t.bottom(), c.action_below) << c.width;
        // Neither may reach into the 40 px margin kept for the dismiss button: at 360 px, nothing
        // goes beyond x = 320.
        EXPECT_LE(std::max(t.right(), a.right()), c.width - 40) << c.width;
        // The label is as tall as its wrapped text needs, so no line is cut off.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << c.width;
    }
    EXPECT_GT(b.heightForWidth(360), b.heightForWidth(1200));
}

TEST_F(MessagesTest, aBannerIsAtLeastTheHeightOfItsDensity) {
    struct Case {
        theme::Density density;
        int height;
    };
    for (const Case& c : {Case{theme::Density::Compact, 28}, Case{theme::Density::Regular, 32},
                          Case{theme::Density::Comfortable, 36}}) {
        theme::Theme::global().density = c.density;
        Banner b("b", "x", MessageKind::Info);
        // The content may make the hint taller than the density's minimum, so only a lower bound
        // is checked here, while `minimum_height()` must match exactly.
        EXPECT_GE(b.sizeHint().height(), c.height);
        EXPECT_EQ(b.minimum_height(), c.height);
    }
}

TEST_F(MessagesTest, aDangerInlineMessageShowsItsTextInDanger) {
    InlineMessage m("Name taken", MessageKind::Danger);
    // Solid blocks fill whole pixels, so some keep the exact text colour; the thin strokes of
    // letters may be blended with the background by antialiasing.
    m.label()->setText("██████");
    m.resize(m.sizeHint());
    const QImage img = m.label()->grab().toImage();
    const QColor danger = theme::Theme::global().palette.danger.qcolor();
    bool found = false;
    // Stops at the first match. `rgb()` leaves the alpha out of the comparison on both sides.
    for (int y = 0; y < img.height() && !found; ++y)
        for (int x = 0; x < img.width() && !found; ++x) found = img.pixelColor(x, y).rgb() == danger.rgb();
    EXPECT_TRUE(found);
}

TEST_F(MessagesTest, anEmptyStateShowsOnlyWhatItIsGivenAndRisesIn) {
    EmptyState bare("empty", primitives::IconName::Info, "Nothing here");
    EXPECT_EQ(bare.findChildren<QLabel*>().size(), 1u);
    EmptyState full("empty", primitives::IconName::Info, "Nothing here");
    full.set_hint("Open a file");
    full.set_detail("/home/a/very/long/path/that/wraps.odt");
    full.add_action(new buttons::Button("open", "Open"));
    // Title, hint and detail are one label each; the action button adds none to the count.
    EXPECT_EQ(full.findChildren<QLabel*>().size(), 3u);
    full.show();
    // Showing starts the entrance, but no time has passed on the test's clock yet.
    EXPECT_FLOAT_EQ(full.entrance(), 0.0f);
    advance(160ms);
    // Halfway through the 320 ms, the cubic ease-out gives 1 - (1 - 0.5)³ = 0.875.
    EXPECT_FLOAT_EQ(full.entrance(), 0.875f);
    theme::Theme::global().reduced_motion = true;
    EmptyState quick("empty", primitives::IconName::Info, "Nothing here");
    quick.show();
    // With reduced motion, a single millisecond is enough to reach the end value.
    advance(1ms);
    EXPECT_FLOAT_EQ(quick.entrance(), 1.0f);
}

// The texts take at most 20 rem and shrink with a narrow side panel, wrapping there and staying centred.
TEST_F(MessagesTest, anEmptyStatesTextsWrapWithin20RemAndFitANarrowPanel) {
    EmptyState state("empty", primitives::IconName::Info, "No comments in this document yet, none at all");
    state.set_hint("Select some text and add a comment to start a conversation with your co-authors");
    state.set_detail("/home/a/a/very/long/path/that/wraps/somewhere/inside/the/chip.odt");
    state.show();
    for (const int width : {800, 280}) {
        state.resize(width, 900);
        QApplication::processEvents();
        // Handling the first layout requests can post new ones for nested layouts, so a second
        // round lets the sizes settle.
        QApplication::processEvents();
        EXPECT_LE(state.minimumSizeHint().width(), 280);
        for (QLabel* label : state.findChildren<QLabel*>()) {
            const QRect box(label->mapTo(&state, QPoint(0, 0)), label->size());
            // The column keeps 24 px free at either side: 800 - 48 = 752 is capped at 320, while
            // 280 - 48 = 232 is used in full.
            EXPECT_EQ(box.width(), std::min(320, width - 48)) << width << " " << label->text().toStdString();
            // Integer centres can be a pixel off: a 320 px box at x = 240 spans 240 to 559, which
            // gives 399 rather than 400.
            EXPECT_NEAR(box.center().x(), width / 2, 1) << width;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << width;
        }
    }
}

TEST_F(MessagesTest, theUpdateBannerSaysItsStateAndOffersItsButton) {
    UpdateBanner b("update", "2.4.0");
    int downloads = 0;
    EXPECT_EQ(b.message(), "Version 2.4.0 is available.");
    EXPECT_EQ(find(&b, "update-download"), nullptr);  // no handler, no button
    b.set_on_download([&] { ++downloads; });
    // The restart handler is set while the update is merely available; its button is expected
    // later, in the ready state.
    b.set_on_restart([] {});
    b.set_on_dismiss([] {});
    Q_EMIT static_cast<buttons::Button*>(find(&b, "update-download"))->clicked();
    EXPECT_EQ(downloads, 1);
    EXPECT_NE(find(&b, "update-dismiss"), nullptr);
    struct Case {
        float progress;
        const char* text;
    };
    // 0.426 must read 43%, so the percentage is rounded rather than cut to 42.
    for (const Case& c : {Case{0.0f, "Downloading 2.4.0… 0%"}, Case{0.426f, "Downloading 2.4.0… 43%"},
                          Case{1.0f, "Downloading 2.4.0… 100%"}}) {
        b.set_state(UpdateState::Downloading, c.progress);
        EXPECT_EQ(b.message(), QString::fromUtf8(c.text));
        // Both handlers are still set, yet a running download offers neither button, only the
        // progress.
        EXPECT_EQ(find(&b, "update-download"), nullptr);
        EXPECT_EQ(find(&b, "update-restart"), nullptr);
        ASSERT_NE(find(&b, "update-progress"), nullptr);
    }
    b.set_state(UpdateState::Ready);
    EXPECT_EQ(b.message(), "Version 2.4.0 is ready.");
    EXPECT_NE(find(&b, "update-restart"), nullptr);
    EXPECT_EQ(find(&b, "update-progress"), nullptr);
}

TEST_F(MessagesTest, theUpdateBannerDismissButtonCallsItsHandlerAndGoesWithIt) {
    UpdateBanner b("update", "2.4.0");
    EXPECT_EQ(find(&b, "update-dismiss"), nullptr);
    int dismissed = 0;
    b.set_on_download([] {});
    b.set_on_dismiss([&] { ++dismissed; });
    // In every state, after the state's own button.
    for (UpdateState state : {UpdateState::Available, UpdateState::Downloading, UpdateState::Ready}) {
        b.set_state(state, 0.5f);
        // Looked up again in each round, because a state change may replace the button.
        auto* dismiss = static_cast<buttons::IconButton*>(find(&b, "update-dismiss"));
        ASSERT_NE(dismiss, nullptr);
        auto* layout = b.layout();
        EXPECT_EQ(layout->indexOf(dismiss), layout->count() - 1);
        Q_EMIT dismiss->clicked();
    }
    // One click in each of the three states.
    EXPECT_EQ(dismissed, 3);
    // An empty handler takes the button away again.
    b.set_on_dismiss({});
    EXPECT_EQ(find(&b, "update-dismiss"), nullptr);
}

TEST_F(MessagesTest, aClickWhoseHandlerReplacesTheClickedButtonFinishesSafely) {
    UpdateBanner b("update", "2.4.0");
    int downloads = 0;
    b.set_on_download([&] {
        ++downloads;
        b.set_state(UpdateState::Downloading, 0.1f);  // the Download button goes mid-click
    });
    b.show();
    auto* download = find(&b, "update-download");
    ASSERT_NE(download, nullptr);
    const QPointF at(download->width() / 2.0, download->height() / 2.0);
    // Real mouse events instead of an emitted signal: the handler then runs while the button is
    // still handling its own release, and the state change removes that button in the middle of
    // it.
    QMouseEvent press(QEvent::MouseButtonPress, at, download->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, download->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A `QPointer` becomes null when its widget is destroyed, which tells a button that is merely
    // hidden from one already freed.
    const QPointer<QWidget> clicked = download;
    QApplication::sendEvent(download, &press);
    QApplication::sendEvent(download, &release);
    // Gone from the banner at once, but freed only once its own event has returned.
    ASSERT_NE(clicked, nullptr);
    EXPECT_FALSE(clicked->isVisible());
    // Carries out the pending deferred deletions by hand, since sending events directly does not
    // do so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(clicked, nullptr);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(find(&b, "update-download"), nullptr);
    EXPECT_NE(find(&b, "update-progress"), nullptr);
}

// The kind icons of a banner and an inline message, and the empty state's badge icon, take the colours of
// the theme switched to after they were made.
TEST_F(MessagesTest, theirIconsFollowAThemeSwitch) {
    Banner banner("b", "x", MessageKind::Warning);
    InlineMessage message("x", MessageKind::Danger);
    EmptyState empty("empty", primitives::IconName::Info, "Nothing here");
    struct Case {
        const char* what;
        QWidget* widget;
        // A member pointer lets the same token be read from both the light and the dark palette.
        theme::Hsla theme::Palette::*colour;
    };
    const Case cases[] = {{"banner", &banner, &theme::Palette::warning},
                          {"inline message", &message, &theme::Palette::danger},
                          {"empty state", &empty, &theme::Palette::fg_subtle}};
    // Icon has no meta object of its own: found by its type, not by findChild's.
    auto icon_of = [](QWidget* w) -> primitives::Icon* {
        // The search covers all descendants, as the empty state's icon sits deeper, inside its
        // badge.
        for (QWidget* c : w->findChildren<QWidget*>())
            if (auto* icon = dynamic_cast<primitives::Icon*>(c)) return icon;
        return nullptr;
    };
    for (const Case& c : cases) {
        ASSERT_NE(icon_of(c.widget), nullptr) << c.what;
        EXPECT_EQ(icon_of(c.widget)->drawn_color(), theme::Palette::light().*c.colour) << c.what;
    }
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    for (const Case& c : cases) {
        EXPECT_EQ(icon_of(c.widget)->drawn_color(), theme::Palette::dark().*c.colour) << c.what;
        // Were a token equal in both palettes, the check above would pass even for an icon that
        // never changed.
        EXPECT_NE(theme::Palette::dark().*c.colour, theme::Palette::light().*c.colour) << c.what;
    }
}

}  // namespace
}  // namespace vorn_widgets::feedback
