#pragma once
// Shared by the tests of menus on screen: a window with a two-title menu bar over a focusable document,
// actions whose handler records what the app saw when the action arrived, and pointer events sent straight
// to the widget under test.
#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/menus/bar.hpp"
#include "vorn-widgets/menus/panel.hpp"

namespace vorn_widgets::menus::test {

namespace actions = vorn_qt::actions;

// What the app saw when an action reached it: the focused widget and whether a menu was still open.
struct Heard {
    std::string action;
    QWidget* focus = nullptr;
    bool menu_open = false;
};

// Presses, releases and moves as the pointer would give them to `w` at `at` (its own coordinates).
inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void press(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, QRectF(w->rect()).center(), button);
}
inline void move_over(QWidget* w, QPointF at) { mouse(w, QEvent::MouseMove, at); }
inline void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}
inline void enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &e);
}

class MenuWindowTest : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        static const bool declared = [] {
            for (const char* a :
                 {"test::New", "test::OpenA", "test::OpenB", "test::Save", "test::Undo", "test::Redo"})
                actions::declare(a);
            actions::keymap().bind("secondary-s", "test::Save");
            actions::keymap().bind("secondary-k secondary-u", "test::Undo");
            return true;
        }();
        (void)declared;
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        auto* col = new QVBoxLayout(window_.get());
        col->setContentsMargins(0, 0, 0, 0);
        bar_ = new bar::MenuBar("menu-bar", menus());
        col->addWidget(bar_);
        doc_ = new QWidget();
        doc_->setObjectName("doc");
        doc_->setFocusPolicy(Qt::StrongFocus);
        col->addWidget(doc_, 1);
        for (const char* a :
             {"test::New", "test::OpenA", "test::OpenB", "test::Save", "test::Undo", "test::Redo"})
            actions::on_action(window_.get(), a, [this, a] {
                heard_.push_back({a, QApplication::focusWidget(), bar_->open().is_open()});
                return true;
            });
        window_->show();
        QApplication::setActiveWindow(window_.get());
        doc_->setFocus();
        advance(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        window_.reset();
        KitTest::TearDown();
    }

    // File: New, Open Recent (a.odt, b.odt, c.odt, d.odt), Save, Save As, a divider, Services.
    // Edit: Undo, Redo.
    static std::vector<bar::AppMenu> menus() {
        using namespace bar;
        AppMenu recent{"Open Recent",
                       {MenuAction{"a.odt", "test::OpenA"}, MenuAction{"b.odt", "test::OpenB"},
                        MenuAction{"c.odt", "test::OpenB"}, MenuAction{"d.odt", "test::OpenB"}}};
        AppMenu file{"File",
                     {MenuAction{"New", "test::New"}, recent, MenuAction{"Save", "test::Save"},
                      MenuAction{"Save As", "test::Save"}, MenuSeparator{}, OsMenu{"Services"}}};
        AppMenu edit{"Edit", {MenuAction{"Undo", "test::Undo"}, MenuAction{"Redo", "test::Redo"}}};
        return {file, edit};
    }

    menu::MenuPanel* panel() const { return bar_->panel(); }
    draw::LevelPanel* level(std::size_t n) const { return panel()->level(n); }
    QWidget* row(std::size_t level_n, std::size_t r) const { return level(level_n)->entry(r); }
    // Keys go to what holds the focus, as a user's would.
    void keys(std::string_view k) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        vorn_qt::testing::send_keys(focus, k);
        advance(std::chrono::milliseconds(0));
    }
    bool menu_focused() const {
        QWidget* f = QApplication::focusWidget();
        QWidget* handle = panel()->focus_handle();
        return handle && f && (f == handle || handle->isAncestorOf(f));
    }

    std::unique_ptr<QWidget> window_;
    bar::MenuBar* bar_ = nullptr;
    QWidget* doc_ = nullptr;
    std::vector<Heard> heard_;
};

}  // namespace vorn_widgets::menus::test
