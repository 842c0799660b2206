// The default key maps as the kit's start installs them, resolved through the real dispatcher.
#include <QApplication>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <string_view>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/editing/action_sets.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
namespace actions = vorn_qt::actions;
using vorn_qt::testing::send_keys;

namespace {

// Each test builds a Host, sends keystrokes to one of its two children and compares the action
// names that climbed up to the root.
class KeyMaps : public test::KitTest {
  protected:
    // A widget of `context` holding a text input and a plain focusable child; every action below reaches
    // `reached` when nothing deeper took it.
    struct Host {
        // Holds the names in the order they arrived. An empty list means that a deeper widget
        // handled the action or that no action was dispatched.
        std::vector<std::string> reached;
        QWidget root;
        forms::text::TextInput* input;
        QWidget* plain;
        // Only the root is given `context`; the text input brings its own bindings, which lets a
        // test choose between the two by moving the focus. The layout hands both children to
        // `root`, so they are destroyed with it.
        explicit Host(const char* context) {
            actions::set_key_context(&root, context);
            auto* column = new QVBoxLayout(&root);
            input = new forms::text::TextInput;
            plain = new QWidget;
            plain->setFocusPolicy(Qt::StrongFocus);
            column->addWidget(input);
            column->addWidget(plain);
            for (std::string_view name : editing::action_names())
                actions::on_action(&root, name, [this, name] {
                    // The handlers capture `this`, so a Host has to stay where it was built.
                    // `name` is a view, so its characters must outlive the host too.
                    reached.emplace_back(name);
                    return true;
                });
            for (const char* name : {"vorn::FocusNext", "vorn::FocusPrev"})
                actions::on_action(&root, name, [this, name] {
                    reached.emplace_back(name);
                    return true;
                });
            root.show();
            // Qt gives keyboard focus to widgets of the active window, so this has to come before
            // any focus change or key event.
            QApplication::setActiveWindow(&root);
        }
    };
};

// Counts the bindings of each context. The totals agree with the header: 29 in VornInput and 1 in
// VornForm make the 30 of the text input map, and 4 and 2 make the 6 of the markdown map.
TEST_F(KeyMaps, EveryMapIsInstalledWithItsBindingsPerContext) {
    std::map<std::string, int> per_context;
    // The context is part of the key because the same keystroke may be bound once in each of
    // several contexts, as ctrl-z is for the input and the document.
    std::set<std::pair<std::string, std::string>> seen;
    // Other tests of the program bind actions of their own into the same key map; the kit binds only these.
    std::set<std::string_view> kit(editing::action_names().begin(), editing::action_names().end());
    // With these two names added, a focus binding in any context other than VornFocus would show
    // up in the counts.
    kit.insert({"vorn::FocusNext", "vorn::FocusPrev"});
    for (const auto& b : actions::keymap().bindings()) {
        // VornFocus belongs to none of the five editing maps, so its bindings are left out of the
        // totals.
        if (b.context_text == "VornFocus" || !kit.contains(b.action)) continue;
        std::string keys;
        for (const auto& k : b.keys) keys += k.text();
        EXPECT_TRUE(seen.emplace(keys, b.context_text).second) << keys << " twice in " << b.context_text;
        ++per_context[b.context_text];
    }
    // Comparing whole maps also catches a context that should not be there, not just a wrong
    // number.
    EXPECT_EQ(per_context, (std::map<std::string, int>{{"VornInput", 29},
                                                       {"VornForm", 1},
                                                       {"VornEditor", 43},
                                                       {"VornTerminal", 8},
                                                       {"VornRichText", 3},
                                                       {"MarkdownDocument", 4},
                                                       {"MarkdownDocument > VornInput", 2}}));
    // There are 87 names but 90 bindings. The two differ because some actions have no key and
    // others have several, such as the document's Redo on ctrl-y and ctrl-shift-z.
    EXPECT_EQ(editing::action_names().size(), 87u);
    for (std::string_view name : editing::action_names()) EXPECT_TRUE(actions::is_declared(name)) << name;
}

TEST_F(KeyMaps, AKeystrokeReachesTheDeepestContextThatBindsIt) {
    struct Case {
        const char* host;
        bool in_input;  // focus in the text input, else in the plain child
        const char* keys;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        // Inside a markdown document, tab indents from a text input but moves nowhere from elsewhere.
        {"MarkdownDocument",
         true,
         "tab shift-tab",
         {"markdown_document::Indent", "markdown_document::Outdent"}},
        {"MarkdownDocument",
         false,
         "ctrl-z ctrl-y ctrl-shift-z ctrl-v",
         {"markdown_document::Undo", "markdown_document::Redo", "markdown_document::Redo",
          "markdown_document::Paste"}},
        // The input's own undo is the deeper binding, so the document never hears it.
        {"MarkdownDocument", true, "ctrl-z ctrl-y", {}},
        {"VornFocus", true, "tab shift-tab f6", {"vorn::FocusNext", "vorn::FocusPrev", "vorn::FocusNext"}},
        {"VornForm", false, "ctrl-enter", {"vorn_input::Submit"}},
        {"VornEditor",
         false,
         "ctrl-left ctrl-shift-right ctrl-backspace shift-backspace enter escape",
         {"vorn_editor::WordLeft", "vorn_editor::SelectWordRight", "vorn_editor::DeleteWordLeft",
          "vorn_editor::Backspace", "vorn_editor::Newline", "vorn_editor::SingleCursor"}},
        {"VornTerminal", false, "ctrl-shift-c tab", {"vorn_terminal::Copy", "vorn_terminal::SendTab"}},
        {"VornRichText",
         false,
         "ctrl-b ctrl-i ctrl-k",
         {"vorn_rich_text::ToggleBold", "vorn_rich_text::ToggleItalic", "vorn_rich_text::EditLink"}},
    };
    for (const Case& c : cases) {
        // A new host for each case starts with an empty list and no focus left over from the case
        // before.
        Host host(c.host);
        send_keys(c.in_input ? static_cast<QWidget*>(host.input) : host.plain, c.keys);
        EXPECT_EQ(host.reached, c.reached) << c.host << ": " << c.keys;
    }
}

// The backspace is undone by ctrl-z, so the text ends as it began, and ctrl-a then leaves both
// bytes selected. The document binds ctrl-z as well, so the empty list shows that the input kept
// it.
TEST_F(KeyMaps, TheInputsOwnBindingsChangeItsText) {
    Host host("MarkdownDocument");
    host.input->set_text("ab");
    send_keys(host.input, "backspace ctrl-z ctrl-a");
    EXPECT_EQ(host.input->text(), "ab");
    EXPECT_EQ(host.input->model().selection(), (forms::text::Range{0, 2}));
    EXPECT_TRUE(host.reached.empty());
}

TEST_F(KeyMaps, ActionsWithoutKeysRunOnlyByName) {
    for (const auto& b : actions::keymap().bindings()) {
        EXPECT_NE(b.action, "vorn_input::ShowCharacterPalette");
        EXPECT_NE(b.action, "vorn_editor::DeleteLineLeft");
    }
    // The input handles the palette action itself, so it never reaches the root. Nothing in the
    // input takes the editor action, so that one climbs to the host and is the only name recorded.
    Host host("VornForm");
    host.input->setFocus();
    EXPECT_TRUE(actions::dispatch(host.input, "vorn_input::ShowCharacterPalette"));
    EXPECT_TRUE(actions::dispatch(host.input, "vorn_editor::DeleteLineLeft"));
    EXPECT_EQ(host.reached, std::vector<std::string>{"vorn_editor::DeleteLineLeft"});
}

}  // namespace
