/*
 * Drives an EditorTabs strip in an 800-pixel window with hand-made mouse, key and drop events, and
 * checks what the app hears, what is logged, what shows and how far the row scrolls. The fixture's
 * callbacks append one string per gesture to `heard`, so comparing the whole vector also proves
 * the order and that nothing extra was reported. Tests fill the strip through show(), which ends
 * by letting time pass for the scheduled scroll. The strip waits for the app to change its state,
 * so a test that needs a pick to take effect calls set_active from its own callback.
 */
#include "vorn-widgets/navigation/editor_tabs.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/navigation/overflow.hpp"

namespace vorn_widgets::navigation::editor_tabs {
namespace {

using vorn_qt::testing::click;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;

// Sends one event 8 pixels from the left edge and halfway down. Qt reports in buttons() what is
// still held after the event, so a release carries no button there, while a press or double click
// carries its own.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(8, QRectF(w->rect()).center().y());
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drops a tab payload of strip `identity` with index `from` onto `onto`; whether the drop was taken.
bool drop(QWidget* onto, std::uint64_t identity, std::size_t from) {
    // The drag events keep only a pointer to the payload, so it has to outlive both of them.
    QMimeData mime;
    // The payload is two decimal numbers with one space between: index 2 of a strip with identity
    // 7 reads "7 2".
    mime.setData(EditorTabs::drag_mime, QByteArray::number(static_cast<qulonglong>(identity)) + ' ' +
                                            QByteArray::number(static_cast<qulonglong>(from)));
    const QPointF at = QRectF(onto->rect()).center();
    // A widget that refuses the enter event gets no drop in a real drag either, so a refusal here
    // already answers false.
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &dropped);
    return dropped.isAccepted();
}

// The window owns the strip as its Qt parent; `strip` is a plain pointer that is valid as long as
// the window.
class EditorTabsTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(800, 60);
        strip = new EditorTabs("doc-tabs", window.get());
        strip->setGeometry(0, 0, 800, 40);
        strip->set_on_select([this](const std::string& id) { heard.push_back("select " + id); });
        strip->set_on_close([this](const std::string& id) { heard.push_back("close " + id); });
        strip->set_on_unpin([this](const std::string& id) { heard.push_back("unpin " + id); });
        strip->set_on_keep([this](const std::string& id) { heard.push_back("keep " + id); });
    }
    // May be called again within a test to swap the list and the active id on the same strip. The
    // millisecond at the end lets the scroll to the active tab run before the caller looks at
    // offsets.
    void show(std::vector<EditorTab> tabs, std::optional<std::string> active) {
        strip->set_tabs(std::move(tabs));
        strip->set_active(std::move(active));
        window->show();
        advance(std::chrono::milliseconds(1));
    }
    QWidget* tab(const char* id) { return find_by_id(strip, id); }

    std::unique_ptr<QWidget> window;
    EditorTabs* strip = nullptr;
    std::vector<std::string> heard;
};

// One tab for each state, by the field order dirty, pinned, preview: "a" is pinned, "b" is dirty
// and "c" is a preview.
const std::vector<EditorTab> three = {{"a", "Report.docx", std::nullopt, false, true, false},
                                      {"b", "Notes.odt", std::nullopt, true, false, false},
                                      {"c", "Draft.docx", std::nullopt, false, false, true}};

// The slot follows the list in both directions: hidden while there are no tabs, back once there
// are. A TabOverflowMenu cannot be built from an empty list.
TEST_F(EditorTabsTest, AnEmptyStripHasNoOverflowPlace) {
    show({}, std::nullopt);
    EXPECT_FALSE(strip->overflow_slot()->isVisible());
    show(three, "a");
    EXPECT_TRUE(strip->overflow_slot()->isVisible());
}

TEST_F(EditorTabsTest, GesturesReachTheAppAfterTheirLogLine) {
    show(three, "b");
    click(tab("c"));
    // A part's id ends in the tab's index in the list: "b" is second, so its close button is
    // close[1], and the pin of "a" is pin[0].
    click(find_by_id(strip, "b/close[1]"));
    click(find_by_id(strip, "a/pin[0]"));
    // A pinned tab shows no close button, yet a middle press still asks to close it.
    mouse(tab("a"), QEvent::MouseButtonPress, Qt::MiddleButton);
    // No callback sets a new list, so "b" is still in the strip after its close was asked for, and
    // each gesture adds exactly one entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"select c", "close b", "unpin a", "close a"}));
    for (const char* line : {"editor tabs: select c", "editor tabs: close b", "editor tabs: unpin a"})
        EXPECT_EQ(logged(line, "vorn_widgets::navigation::editor_tabs").size(), 1u) << line;
}

TEST_F(EditorTabsTest, ADoubleClickKeepsAPreviewTabAndOnlySelectsAnother) {
    show(three, "a");
    for (const char* id : {"c", "b"}) {
        QWidget* t = tab(id);
        mouse(t, QEvent::MouseButtonPress, Qt::LeftButton);
        mouse(t, QEvent::MouseButtonRelease, Qt::LeftButton);
        // Qt sends the second press of a double click as this event instead of a press. The
        // preview tab "c" answers it with keep, giving "select c", "keep c"; "b" has nothing to
        // keep and must treat it as another press, giving "select b" twice.
        mouse(t, QEvent::MouseButtonDblClick, Qt::LeftButton);
        mouse(t, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"select c", "keep c", "select b", "select b"}));
}

TEST_F(EditorTabsTest, ADirtyTabShowsItsDotUntilThePointerComes) {
    show(three, "a");
    // "b" is dirty and not active, so the dot stands in for the button until the pointer enters
    // the tab, and returns when it leaves.
    QWidget* close = find_by_id(strip, "b/close[1]");
    EXPECT_FALSE(close->isVisible());
    test::hover(tab("b"));
    EXPECT_TRUE(close->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tab("b"), &leave);
    EXPECT_FALSE(close->isVisible());
    // The active clean tab always offers its close button.
    show(three, "c");
    EXPECT_TRUE(find_by_id(strip, "c/close[2]")->isVisible());
}

TEST_F(EditorTabsTest, ADropMovesATabOnlyWithinItsOwnStrip) {
    std::vector<std::pair<std::size_t, std::size_t>> moves;
    strip->set_on_move([&](std::size_t from, std::size_t to) { moves.emplace_back(from, to); });
    show(three, "a");
    // "c" is at index 2, so dropping index 0 on it reports the move 0 -> 2. The next drop, of
    // index 1 on itself, is taken but reports no move.
    EXPECT_TRUE(drop(tab("c"), strip->drag_identity(), 0));
    EXPECT_TRUE(drop(tab("b"), strip->drag_identity(), 1));  // onto its own place
    EditorTabs other("other-tabs");
    // Index 0 exists in this strip too, so only the foreign identity can be the reason for the
    // refusal.
    EXPECT_FALSE(drop(tab("b"), other.drag_identity(), 0));
    EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
    EXPECT_EQ(logged("editor tabs: move 0 -> 2", "vorn_widgets::navigation::editor_tabs").size(), 1u);
}

TEST_F(EditorTabsTest, TheActiveTabIsScrolledIntoViewOncePerChange) {
    std::vector<EditorTab> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({"t" + std::to_string(i), "Document number " + std::to_string(i), std::nullopt});
    // Twenty tabs are wider than the strip. Offsets are zero at the left end and negative once the
    // content has moved left.
    show(many, "t19");
    auto* row = strip->row();
    ASSERT_LT(row->offset().x(), 0);
    // Adding the offset turns the tab's place in the content into its place in the viewport, where
    // its right edge must fit.
    const QRect last = tab("t19")->geometry().translated(row->offset().toPoint());
    EXPECT_LE(last.right(), row->body()->viewport()->width());

    // Scrolled back by hand: not pulled back while the active tab stays.
    row->set_offset({0, 0});
    strip->set_active("t19");
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(row->offset().x(), 0);
    // A new active id is followed again: from offset 0, "t10" lies beyond the right edge, so the
    // row has to move left.
    strip->set_active("t10");
    advance(std::chrono::milliseconds(1));
    EXPECT_LT(row->offset().x(), 0);
    // No active tab: recorded, nothing scrolls.
    const QPointF before = row->offset();
    strip->set_active(std::nullopt);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(row->offset(), before);
}

TEST_F(EditorTabsTest, TabsReadAsTabsOfAListWithTheActiveOneSelected) {
    show(three, "b");
    QAccessibleInterface* active = QAccessible::queryAccessibleInterface(tab("b"));
    QAccessibleInterface* other = QAccessible::queryAccessibleInterface(tab("a"));
    // The query gives null for an object without an accessible interface, so stop before the
    // pointers are used.
    ASSERT_TRUE(active && other);
    EXPECT_EQ(active->role(), QAccessible::PageTab);
    EXPECT_EQ(active->text(QAccessible::Name), "Notes.odt");
    EXPECT_TRUE(active->state().selected);
    EXPECT_FALSE(other->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(strip)->role(), QAccessible::PageTabList);
}

// The messages logged at info under `target`, oldest first.
std::vector<std::string> lines_of(std::string_view target) {
    std::vector<std::string> out;
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.target == target) out.push_back(r.message);
    return out;
}

TEST_F(EditorTabsTest, TheOverflowListsEveryTabAndAPickScrollsItIntoView) {
    std::vector<EditorTab> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({"t" + std::to_string(i), "Document number " + std::to_string(i), std::nullopt});
    // Replaces the fixture's callback with one that acts like an app and makes the picked tab
    // active. Without that, a pick would be heard but nothing would scroll.
    strip->set_on_select([this](const std::string& id) {
        heard.push_back("select " + id);
        strip->set_active(id);
    });
    show(many, "t19");
    auto* menu = strip->overflow();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, find_by_id(strip, "overflow"));
    EXPECT_EQ(menu->size(), QSize(24, 24));  // regular density
    ASSERT_LT(strip->row()->offset().x(), 0);

    click(menu);
    ASSERT_TRUE(menu->open());
    // Opened at the window's right edge, the list moves left to stay inside the window.
    EXPECT_LE(menu->popup()->panel_geometry().right(), window->width());
    auto* list = menu->list();
    ASSERT_EQ(list->count(), 20u);
    EXPECT_EQ(list->row(0)->option().label, "Document number 0");
    EXPECT_TRUE(list->row(19)->highlighted());  // the active tab

    // Remembers where the log stands, so that the check below sees only what the pick writes and
    // not the lines from opening the list.
    const std::size_t lines_before = vorn_platform::logging::capture_log::records().size();
    // The press alone picks the row and closes the list; no release is needed.
    mouse(list->row(0), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(menu->open());
    EXPECT_EQ(heard, std::vector<std::string>{"select t0"});
    const std::string id = vorn_qt::ids::debug_id(menu).toStdString();
    EXPECT_EQ(lines_of("vorn_widgets::navigation::overflow"),
              std::vector<std::string>{"tab overflow menu " + id + ": t0"});
    EXPECT_EQ(logged("editor tabs: select t0", "vorn_widgets::navigation::editor_tabs").size(), 1u);
    // The pick writes exactly those two info lines, in that order.
    std::vector<std::string> written;
    const auto records = vorn_platform::logging::capture_log::records();
    // Records of other levels are skipped, so only the info lines are held to the exact pair.
    for (std::size_t i = lines_before; i < records.size(); ++i)
        if (records[i].level == vorn_platform::logging::Level::Info) written.push_back(records[i].message);
    EXPECT_EQ(written,
              (std::vector<std::string>{"tab overflow menu " + id + ": t0", "editor tabs: select t0"}));
    // The scroll is scheduled, not done inside the pick. "t0" is the first tab, so following it
    // brings the row back to 0.
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(strip->row()->offset().x(), 0);
    EXPECT_EQ(menu->a11y_value(), "Document number 0");
}

TEST_F(EditorTabsTest, TheOverflowButtonIsTheStripsKeyboardEntry) {
    show(three, "b");
    auto* menu = strip->overflow();
    EXPECT_TRUE(menu->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(tab("a")->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(find_by_id(tab("a"), "pin[0]")->focusPolicy() & Qt::TabFocus);

    // Enter on the open list picks the active tab again: still told to the app.
    const auto ring = [menu] {
        // The middle of the top row of pixels lies on the one-pixel border and away from the
        // rounded corners, so its colour tells whether the ring is drawn.
        const QImage image = menu->grab().toImage();
        return image.pixelColor(image.width() / 2, 0).rgb();
    };
    const QRgb focus = theme::Theme::global().palette.focus.qcolor().rgb();
    // The strip's first stop has the keyboard when its window shows; elsewhere it draws no ring.
    menu->clearFocus();
    EXPECT_NE(ring(), focus);
    ASSERT_TRUE(send_keys(menu, "down"));
    ASSERT_TRUE(menu->open());
    // The button still has the focus while its list is open, so the ring stays.
    EXPECT_EQ(ring(), focus);
    send_keys(menu, "enter");
    EXPECT_FALSE(menu->open());
    EXPECT_EQ(heard, std::vector<std::string>{"select b"});

    send_keys(menu, "space");
    ASSERT_TRUE(menu->open());
    auto* other = new QWidget(window.get());
    other->setFocusPolicy(Qt::StrongFocus);
    // Shown before it asks for the focus, since a hidden widget would get it only once shown.
    other->show();
    other->setFocus();
    // The list need not close within setFocus itself, so wait for it.
    EXPECT_TRUE(wait_until([&] { return !menu->open(); }));
}

TEST_F(EditorTabsTest, TheOverflowFollowsTheTabListAndAnUnknownActiveMarksNothing) {
    show(three, "zzz");
    auto* menu = strip->overflow();
    EXPECT_EQ(menu->a11y_value(), "");
    // The same menu object has to take over the new list: it now offers only "c", and a pick
    // reports that id although the active id still matches no tab.
    strip->set_tabs({three[2]});
    click(menu);
    ASSERT_TRUE(menu->open());
    ASSERT_EQ(menu->list()->count(), 1u);
    mouse(menu->list()->row(0), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(heard, std::vector<std::string>{"select c"});
}

// Needs no strip, only the application object that a widget cannot be built without. The
// constructor itself stops, and the message names the menu by its id.
TEST(TabOverflowMenuDeathTest, AnEmptyListStops) {
    vorn_qt::testing::ensure_app();
    EXPECT_DEATH(overflow::TabOverflowMenu("overflow", {}), "tab overflow menu overflow has no tabs");
}

}  // namespace
}  // namespace vorn_widgets::navigation::editor_tabs
