/*
 * Checks which binding supplies a caption as the focus moves between widgets with different key
 * contexts, and that asking through a child widget gives the same answer as asking through its
 * window.
 */
#include "vorn-widgets/menus/captions.hpp"

#include <gtest/gtest.h>

#include <QWidget>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::menus::model {
namespace {

namespace actions = vorn_qt::actions;

class KeyCaptions : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // A static initialiser runs once per process, so further tests on this fixture would not
        // declare and bind a second time.
        static const bool bound = [] {
            for (const char* a :
                 {"captions::Save", "captions::Find", "captions::Bare", "captions::Elsewhere"})
                actions::declare(a);
            auto& map = actions::keymap();
            map.bind("secondary-s", "captions::Save");
            map.bind("secondary-shift-s", "captions::Save", "CapDoc");  // a deeper context wins
            map.bind("f3", "captions::Find", "CapWindow");
            map.bind("secondary-k secondary-f", "captions::Find",
                     "CapWindow");  // later at the same depth wins
            map.bind("f9", "captions::Elsewhere", "CapOther");
            return true;
        }();
        ASSERT_TRUE(bound);
    }
};

TEST_F(KeyCaptions, RowsShowTheBindingAKeyPressAtTheFocusWouldTryFirst) {
    QWidget window;
    actions::set_key_context(&window, "CapWindow");
    auto* doc = new QWidget(&window);
    actions::set_key_context(doc, "CapDoc");
    auto* field = new QWidget(doc);
    // A sibling of doc, so CapDoc is not in its context stack.
    auto* side = new QWidget(&window);
    for (QWidget* w : {doc, field, side}) w->setFocusPolicy(Qt::StrongFocus);
    window.show();

    struct Case {
        QWidget* focus;
        const char* action;
        std::optional<std::string> caption;
    };
    // With field focused the stack is CapWindow, CapDoc: the shift binding matches at depth 1 and
    // beats the contextless one at -1. With side focused CapDoc is gone and ctrl-s wins. Both Find
    // bindings match at depth 0, so the later is taken.
    for (const Case& c : std::vector<Case>{
             {side, "captions::Save", "ctrl-s"},
             {field, "captions::Save", "ctrl-shift-s"},
             {side, "captions::Find", "ctrl-k ctrl-f"},
             {side, "captions::Bare", std::nullopt},
             {field, "captions::Elsewhere", std::nullopt},
         }) {
        c.focus->setFocus();
        EXPECT_EQ(binding_caption(&window, c.action), c.caption) << c.action;
        EXPECT_EQ(binding_caption(field, c.action), binding_caption(&window, c.action))
            << "any widget of the window answers for the window";
    }
}

}  // namespace
}  // namespace vorn_widgets::menus::model
