// Buttons and icon buttons measured and pressed as a user would: sizes per density, colours per variant and
// state, the loading and disabled looks, shortcut captions, accessibility.
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/theme/color.hpp"

using namespace vorn_widgets;
using test::hover;
using test::option;
using namespace vorn_widgets::buttons;
using theme::Density;
using Icon = primitives::IconName;

namespace {

class Buttons : public test::KitTest {};

// The interface belongs to Qt's accessibility cache, so callers must not delete it.
QAccessibleInterface* a11y(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

TEST_F(Buttons, SizeAndDensityGiveTheHeightAndSidePadding) {
    struct Case {
        Size size;
        Density density;
        int height, padding;
    };
    // Heights move by 4 px per density step at each size. The padding applies to one side and
    // leaves out the border.
    const Case cases[] = {
        {Size::Small, Density::Compact, 20, 6},      {Size::Small, Density::Regular, 24, 8},
        {Size::Small, Density::Comfortable, 28, 10}, {Size::Medium, Density::Compact, 24, 10},
        {Size::Medium, Density::Regular, 28, 12},    {Size::Medium, Density::Comfortable, 32, 14},
        {Size::Large, Density::Compact, 28, 14},     {Size::Large, Density::Regular, 32, 16},
        {Size::Large, Density::Comfortable, 36, 18},
    };
    for (const auto& c : cases) {
        // The theme is read when a size is asked for, so setting the density before the buttons
        // are built is enough.
        th().density = c.density;
        for (auto variant :
             {ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Ghost, ButtonVariant::Link}) {
            // An empty label leaves only the side paddings and the 1 px borders.
            Button b("b", QString());
            b.set_size(c.size);
            b.set_variant(variant);
            const int padding = variant == ButtonVariant::Link ? 0 : c.padding;
            // A Medium button at Regular density gives 2 * (12 + 1) = 26 by 28; the Link variant
            // drops the padding and gives 2 by 28.
            EXPECT_EQ(b.sizeHint(), QSize(2 * (padding + 1), c.height))
                << int(c.size) << " " << int(c.density) << " " << int(variant);
        }
        IconButton square("i", Icon::X);
        square.set_size(c.size);
        // An icon button is as wide as a text button of the same size is high, and has no padding
        // of its own to check.
        EXPECT_EQ(square.sizeHint(), QSize(c.height, c.height));
    }
}

TEST_F(Buttons, VariantsTakeTheirColoursFromThePaletteForEachState) {
    using theme::mix;
    for (bool dark : {false, true}) {
        // The mode is switched before the palette is read, so the expected colours and the
        // button's own come from the same theme.
        th().set_mode_now(dark ? theme::ThemeMode::Dark : theme::ThemeMode::Light);
        const auto& c = th().palette;
        const theme::Hsla none{};
        struct Case {
            ButtonVariant variant;
            ButtonColors colors;
        };
        // Written out a second time rather than taken from button_colors, so an accidental change
        // to a scheme shows up here. Both copies have to change together.
        const Case cases[] = {
            {ButtonVariant::Primary,
             {c.accent, c.accent_hover, mix(c.accent_hover, c.on_accent, 0.12f), c.on_accent, none}},
            {ButtonVariant::Secondary, {c.surface, c.hover, c.active, c.fg, c.border}},
            {ButtonVariant::Outlined, {none, c.hover, c.active, c.fg, c.border_strong}},
            {ButtonVariant::Ghost, {none, c.hover, c.active, c.fg, none}},
            {ButtonVariant::Subtle, {c.hover, c.active, mix(c.active, c.border_strong, 0.5f), c.fg, none}},
            {ButtonVariant::Success,
             {c.success, mix(c.success, c.fg, 0.14f), mix(c.success, c.fg, 0.24f), c.on_accent, none}},
            {ButtonVariant::Danger,
             {c.danger, mix(c.danger, c.fg, 0.14f), mix(c.danger, c.fg, 0.24f), c.on_accent, none}},
            {ButtonVariant::Link, {none, none, none, c.link, none}},
        };
        for (const auto& k : cases) {
            EXPECT_EQ(button_colors(k.variant, c), k.colors) << int(k.variant);
            Button b("b", "Save");
            b.set_variant(k.variant);
            // The button is never laid out, so it needs a real size for the pointer positions
            // below to fall inside it.
            b.resize(b.sizeHint());
            EXPECT_EQ(b.face().background, k.colors.background);
            hover(&b);
            EXPECT_EQ(b.face().background, k.colors.hover_background);
            // The pointer is still over the button, so this also shows that the pressed colour
            // wins over the hover colour.
            QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
            EXPECT_EQ(b.face().background, k.colors.pressed_background);
            QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(3, 3));
            // The text colour is the same in each state, so one check after the release is enough.
            EXPECT_EQ(b.face().text, k.colors.text);
        }
    }
}

TEST_F(Buttons, APrimaryButtonPaintsItsAccentFace) {
    Button b("b", "Go");
    b.set_variant(ButtonVariant::Primary);
    b.resize(b.sizeHint());
    QImage shot = b.grab().toImage();
    // Three pixels in and halfway down lies past the 1 px border and before the label, which
    // starts after the side padding, so only the background is sampled.
    const QColor at = shot.pixelColor(3, shot.height() / 2);
    const QColor accent = th().palette.accent.qcolor();
    // The small tolerance absorbs rounding between the theme's colour values and the 8-bit
    // channels of the image.
    EXPECT_NEAR(at.red(), accent.red(), 2);
    EXPECT_NEAR(at.green(), accent.green(), 2);
    EXPECT_NEAR(at.blue(), accent.blue(), 2);
}

TEST_F(Buttons, ALoadingButtonKeepsItsSizeTakesFocusAndIgnoresClicks) {
    // Loading is tried alone and together with disabled: both ignore clicks, but only disabled
    // gives up focus and says "Unavailable".
    for (bool disabled : {false, true}) {
        Button b("save", "Save changes");
        b.set_icon(Icon::Save);
        b.set_shortcut("secondary-s");
        // Measured with icon, label and shortcut in place, so a spinner that replaced any of them
        // in the layout would change the hint.
        const QSize before = b.sizeHint();
        b.set_disabled(disabled);
        b.set_loading(true);
        b.resize(b.sizeHint());
        EXPECT_EQ(b.sizeHint(), before);
        ASSERT_NE(vorn_qt::testing::find_by_id(&b, "spinner"), nullptr);
        QSignalSpy clicks(&b, &Button::clicked);
        // Mouse and keyboard reach the control by different routes, so both are tried against the
        // same click count.
        QTest::mouseClick(&b, Qt::LeftButton);
        QTest::keyClick(&b, Qt::Key_Space);
        EXPECT_EQ(clicks.count(), 0);
        // A busy button stays focusable, so keyboard focus is not lost while an action runs; a
        // disabled one refuses focus.
        EXPECT_EQ(b.focusPolicy() != Qt::NoFocus, !disabled);
        EXPECT_EQ(b.cursor().shape(), disabled ? Qt::ForbiddenCursor : Qt::ArrowCursor);
        EXPECT_EQ(b.accessibleDescription(), disabled ? "Unavailable" : "");
        EXPECT_EQ(a11y(&b)->state().disabled, disabled);
        hover(&b);
        // The variant was left at its default, Secondary, whose resting background is the
        // palette's surface.
        EXPECT_EQ(b.face().background, th().palette.surface) << "no hover look while busy";
        b.set_loading(false);
        // The spinner is deleted at once and not through the event loop, so the lookup finds
        // nothing straight away.
        EXPECT_EQ(vorn_qt::ids::find(&b, "spinner"), nullptr);
        EXPECT_EQ(b.sizeHint(), before);
    }
}

TEST_F(Buttons, ClicksKeysAndTheMouseDownGuard) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* b = new Button("ok", "OK", &window);
    column->addWidget(edit);
    column->addWidget(b);
    window.show();
    // A widget only has keyboard focus while its window is active, and activation may take a few
    // events, hence the wait below.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_TRUE(wait_until([&] { return edit->hasFocus(); }));
    QSignalSpy clicks(b, &Button::clicked);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(edit->hasFocus()) << "pressing a button leaves keyboard focus where it was";
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    // The click left focus in the edit field, so the button needs it explicitly before it can
    // receive keys.
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return);
    // One mouse click, one Space and one Return: both keys activate a focused button.
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(b->face().border, th().palette.focus);
    b->set_disabled(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 3);
    // Disabling a focused button also takes its focus away, so the keys no longer go to it.
    EXPECT_FALSE(b->hasFocus());
}

TEST_F(Buttons, ShortcutCaptionsFollowThePlatform) {
    struct Case {
        theme::Platform platform;
        const char* binding;
        const char* caption;
    };
    // "secondary" is Ctrl on Linux and Windows and ⌘ on Mac. The Mac caption has no "+" and puts ⇧
    // before ⌘ whatever the order in the binding; the last row shows two keystrokes parted by a
    // blank.
    const Case cases[] = {
        {theme::Platform::Linux, "secondary-s", "Ctrl+S"},
        {theme::Platform::Windows, "secondary-shift-p", "Ctrl+Shift+P"},
        {theme::Platform::Mac, "secondary-shift-p", "⇧⌘P"},
        {theme::Platform::Linux, "ctrl-k ctrl-s", "Ctrl+K Ctrl+S"},
    };
    for (const auto& c : cases) {
        th().platform = c.platform;
        Button b("b", "Save");
        b.set_shortcut(c.binding);
        EXPECT_EQ(b.shortcut_caption().toStdString(), c.caption);
    }
    // Sets the platform again so that the width comparison does not depend on which table row ran
    // last.
    th().platform = theme::Platform::Linux;
    Button plain("b", "Save"), captioned("c", "Save");
    captioned.set_shortcut("secondary-s");
    EXPECT_GT(captioned.sizeHint().width(), plain.sizeHint().width());
}

TEST_F(Buttons, AccessibleNamesAndRoles) {
    Button labelled("b", "Print"), empty("e", QString());
    EXPECT_EQ(a11y(&labelled)->role(), QAccessible::Button);
    EXPECT_EQ(a11y(&labelled)->text(QAccessible::Name), "Print");
    EXPECT_EQ(a11y(&empty)->text(QAccessible::Name), "");

    // One icon button is left without a label to show the fallback: its name becomes the icon's,
    // "alarm-clock", and it gets no tooltip. A label supplies both.
    IconButton bare("close", Icon::AlarmClock), named("accept", Icon::Check);
    named.set_label(QString("Accept change"));
    EXPECT_EQ(a11y(&bare)->role(), QAccessible::Button);
    EXPECT_EQ(a11y(&bare)->text(QAccessible::Name), "alarm-clock");
    EXPECT_TRUE(bare.toolTip().isEmpty());
    EXPECT_EQ(a11y(&named)->text(QAccessible::Name), "Accept change");
    EXPECT_EQ(named.toolTip(), "Accept change");
    named.set_disabled(true);
    EXPECT_EQ(named.toolTip(), "Accept change") << "a disabled icon button keeps its tooltip";
    EXPECT_EQ(named.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(named.accessibleDescription(), "Unavailable");
    EXPECT_TRUE(a11y(&named)->state().disabled);
}

TEST_F(Buttons, FullWidthButtonsFillTheirRowAndLinksUnderlineUnderThePointer) {
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    // The layout's default margins would take part of the 300 px that the button is expected to
    // fill.
    line->setContentsMargins(0, 0, 0, 0);
    auto* wide = new Button("wide", "Continue", &row);
    wide->set_full_width(true);
    line->addWidget(wide);
    row.resize(300, 40);
    row.show();
    // Lets the layout take effect before the width is read.
    QApplication::processEvents();
    // With the normal size policy the button would stop at its size hint, so the full 300 px prove
    // that the policy changed.
    EXPECT_EQ(wide->width(), 300);

    Button link("more", "Learn more");
    link.set_variant(ButtonVariant::Link);
    link.resize(link.sizeHint());
    // A link has the same text colour and a transparent background in each state, so the underline
    // is what can make the two images differ.
    const QImage plain = link.grab().toImage();
    hover(&link);
    const QImage hovered = link.grab().toImage();
    EXPECT_NE(plain, hovered) << "the underline appears";
    EXPECT_EQ(link.face().background.a, 0.0f);
}

TEST_F(Buttons, GhostAndLinkIconButtonsShowOnlyTheirIcon) {
    for (auto variant : {ButtonVariant::Ghost, ButtonVariant::Link}) {
        IconButton b("i", Icon::X);
        b.set_variant(variant);
        EXPECT_EQ(b.face().background.a, 0.0f);
        EXPECT_EQ(b.face().border.a, 0.0f);
        hover(&b);
        // Both sides are bool: Ghost must gain a visible background under the pointer and Link
        // must not.
        EXPECT_EQ(b.face().background.a > 0, variant == ButtonVariant::Ghost);
    }
}

}  // namespace
