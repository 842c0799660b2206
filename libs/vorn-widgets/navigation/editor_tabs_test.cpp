#include "vorn-widgets/navigation/editor_tabs.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll.hpp"

namespace vorn_widgets::navigation::editor_tabs {
namespace {

using vorn_qt::testing::click;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(8, QRectF(w->rect()).center().y());
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drops a tab payload of strip `identity` with index `from` onto `onto`; whether the drop was taken.
bool drop(QWidget* onto, std::uint64_t identity, std::size_t from) {
    QMimeData mime;
    mime.setData(EditorTabs::drag_mime, QByteArray::number(static_cast<qulonglong>(identity)) + ' ' +
                                            QByteArray::number(static_cast<qulonglong>(from)));
    const QPointF at = QRectF(onto->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &dropped);
    return dropped.isAccepted();
}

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

const std::vector<EditorTab> three = {{"a", "Report.docx", std::nullopt, false, true, false},
                                      {"b", "Notes.odt", std::nullopt, true, false, false},
                                      {"c", "Draft.docx", std::nullopt, false, false, true}};

TEST_F(EditorTabsTest, AnEmptyStripHasNoOverflowPlace) {
    show({}, std::nullopt);
    EXPECT_FALSE(strip->overflow_slot()->isVisible());
    show(three, "a");
    EXPECT_TRUE(strip->overflow_slot()->isVisible());
}

TEST_F(EditorTabsTest, GesturesReachTheAppAfterTheirLogLine) {
    show(three, "b");
    click(tab("c"));
    click(find_by_id(strip, "b/close[1]"));
    click(find_by_id(strip, "a/pin[0]"));
    // A pinned tab shows no close button, yet a middle press still asks to close it.
    mouse(tab("a"), QEvent::MouseButtonPress, Qt::MiddleButton);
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
        mouse(t, QEvent::MouseButtonDblClick, Qt::LeftButton);
        mouse(t, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"select c", "keep c", "select b", "select b"}));
}

TEST_F(EditorTabsTest, ADirtyTabShowsItsDotUntilThePointerComes) {
    show(three, "a");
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
    EXPECT_TRUE(drop(tab("c"), strip->drag_identity(), 0));
    EXPECT_TRUE(drop(tab("b"), strip->drag_identity(), 1));  // onto its own place
    EditorTabs other("other-tabs");
    EXPECT_FALSE(drop(tab("b"), other.drag_identity(), 0));
    EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
    EXPECT_EQ(logged("editor tabs: move 0 -> 2", "vorn_widgets::navigation::editor_tabs").size(), 1u);
}

TEST_F(EditorTabsTest, TheActiveTabIsScrolledIntoViewOncePerChange) {
    std::vector<EditorTab> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({"t" + std::to_string(i), "Document number " + std::to_string(i), std::nullopt});
    show(many, "t19");
    auto* row = strip->row();
    ASSERT_LT(row->offset().x(), 0);
    const QRect last = tab("t19")->geometry().translated(row->offset().toPoint());
    EXPECT_LE(last.right(), row->body()->viewport()->width());

    // Scrolled back by hand: not pulled back while the active tab stays.
    row->set_offset({0, 0});
    strip->set_active("t19");
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(row->offset().x(), 0);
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
    ASSERT_TRUE(active && other);
    EXPECT_EQ(active->role(), QAccessible::PageTab);
    EXPECT_EQ(active->text(QAccessible::Name), "Notes.odt");
    EXPECT_TRUE(active->state().selected);
    EXPECT_FALSE(other->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(strip)->role(), QAccessible::PageTabList);
}

}  // namespace
}  // namespace vorn_widgets::navigation::editor_tabs
