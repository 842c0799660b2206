/*
 * Connects the named text editing actions to one text input. Most handlers come from two small
 * factories: one moves or extends the selection to a computed offset, the other runs a change on
 * the model. Both go through the input's edit(), as do cutting and pasting, while reads use
 * model() directly. Every handler returns true, even when it had nothing to do, as with copying an
 * empty selection.
 */
#include "vorn-widgets/forms/text/actions.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/editing/action_sets.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"

namespace vorn_widgets::forms::text {

namespace {

using Model = TextModel;

// Removes the selection if there is one, and nothing beyond it, so deleting a word with text
// selected takes only that text. Otherwise it removes the stretch between the caret and the offset
// `from` returns. `backwards` puts the two in order, since the smaller must come first: with the
// caret at 5 and a word start at 3 the range is 3 to 5.
void delete_selection_or(Model& m, std::size_t (*from)(std::string_view, std::size_t), bool backwards) {
    const Range sel = m.selection();
    if (!sel.empty()) {
        m.replace(sel, {}, false);
        return;
    }
    const std::size_t head = m.head();
    const std::size_t other = from(m.content(), head);
    m.replace(backwards ? Range{other, head} : Range{head, other}, {}, false);
}

// Returns a copy of its own, which stays valid when the model's text changes afterwards.
std::string selected_text(const Model& m) {
    const Range sel = m.selection();
    return m.content().substr(sel.start, sel.size());
}

// Does nothing in a single-line input, which keeps line breaks from the Newline action out of it.
// A selection is replaced by the break.
void line_feed(Model& m) {
    if (m.multi_line) m.replace(m.selection(), "\n", false);
}

}  // namespace

void install_actions(TextInput& input) {
    namespace actions = vorn_qt::actions;
    editing::declare_action_sets();
    // The handlers capture this pointer and run later, so the input has to exist whenever one of
    // them is called.
    TextInput* in = &input;
    // A movement collapses or extends to a target, then shows the caret again.
    const auto move = [in](bool extend, std::function<std::size_t(const Model&)> target) {
        return [in, extend, target] {
            // The target is computed from the model as it is before the edit starts.
            const std::size_t o = target(in->model());
            in->edit([&](Model& m) {
                // Extending moves the head and keeps the other end of the selection; collapsing
                // leaves a bare caret at the target.
                extend ? m.extend_to(o) : m.collapse_to(o);
                m.reset_blink();
            });
            return true;
        };
    };
    const auto edit = [in](std::function<void(Model&)> f) {
        return [in, f] {
            in->edit(f);
            return true;
        };
    };
    // The targets down to `end` are measured from the head, the end that moves, so repeated Select
    // actions keep growing or shrinking the selection from there.
    const auto prev = [](const Model& m) { return previous_grapheme(m.content(), m.head()); };
    const auto next = [](const Model& m) { return next_grapheme(m.content(), m.head()); };
    const auto word_left = [](const Model& m) { return previous_word_start(m.content(), m.head()); };
    const auto word_right = [](const Model& m) { return next_word_end(m.content(), m.head()); };
    const auto home = [](const Model& m) { return line_start(m.content(), m.head()); };
    const auto end = [](const Model& m) { return line_end(m.content(), m.head()); };
    // Vertical moves ask the input for the offset, not the model.
    const auto up = [in](const Model&) { return in->vertical_target(false); };
    // In a single-line input Down goes to the end of the text. Extending downwards has its own
    // target below, which asks the input in both cases.
    const auto down = [in](const Model& m) {
        return m.multi_line ? in->vertical_target(true) : m.content().size();
    };
    const auto select_down = [in](const Model&) { return in->vertical_target(true); };

    struct Row {
        const char* action;
        actions::Handler handler;
    };
    const Row rows[] = {
        {"vorn_input::Backspace", edit([](Model& m) { delete_selection_or(m, previous_grapheme, true); })},
        {"vorn_input::Delete", edit([](Model& m) { delete_selection_or(m, next_grapheme, false); })},
        {"vorn_input::DeleteWordLeft",
         edit([](Model& m) { delete_selection_or(m, previous_word_start, true); })},
        {"vorn_input::Left", move(false,
                                  [](const Model& m) {
                                      // With a selection, Left only collapses to its near edge and
                                      // does not move a further character: from 2 to 5 the caret
                                      // lands on 2, and Right lands on 5.
                                      return m.selection().empty() ? previous_grapheme(m.content(), m.head())
                                                                   : m.selection().start;
                                  })},
        {"vorn_input::Right", move(false,
                                   [](const Model& m) {
                                       return m.selection().empty() ? next_grapheme(m.content(), m.head())
                                                                    : m.selection().end;
                                   })},
        {"vorn_input::Up", move(false, up)},
        {"vorn_input::Down", move(false, down)},
        {"vorn_input::SelectLeft", move(true, prev)},
        {"vorn_input::SelectRight", move(true, next)},
        {"vorn_input::SelectUp", move(true, up)},
        {"vorn_input::SelectDown", move(true, select_down)},
        {"vorn_input::WordLeft", move(false, word_left)},
        {"vorn_input::WordRight", move(false, word_right)},
        {"vorn_input::SelectWordLeft", move(true, word_left)},
        {"vorn_input::SelectWordRight", move(true, word_right)},
        {"vorn_input::Home", move(false, home)},
        {"vorn_input::End", move(false, end)},
        {"vorn_input::SelectHome", move(true, home)},
        {"vorn_input::SelectEnd", move(true, end)},
        {"vorn_input::SelectAll", edit([](Model& m) { m.select_all(); })},
        {"vorn_input::Copy",
         [in] {
             // A masked input never hands out its text, and an empty selection leaves the
             // clipboard's content as it was.
             if (!in->model().masked && !in->model().selection().empty())
                 QGuiApplication::clipboard()->setText(to_qstring(selected_text(in->model())));
             return true;
         }},
        {"vorn_input::Cut",
         [in] {
             // For a masked input this also skips the removal, so Cut cannot delete text that it
             // did not copy.
             if (in->model().masked || in->model().selection().empty()) return true;
             // The copy must come first; after the replacement the selected text is gone.
             QGuiApplication::clipboard()->setText(to_qstring(selected_text(in->model())));
             in->edit([](Model& m) { m.replace(m.selection(), {}, false); });
             return true;
         }},
        {"vorn_input::Paste",
         [in] {
             const QMimeData* item = QGuiApplication::clipboard()->mimeData();
             // The clipboard may hold nothing or only something like an image; the input then
             // stays unchanged.
             if (!item || !item->hasText()) return true;
             // The conversion gives an optional, which is passed on as it is, so insert_item() has
             // to deal with an empty one.
             const std::optional<std::string> pasted = from_qstring(item->text());
             in->edit([&](Model& m) { m.insert_item(pasted); });
             return true;
         }},
        {"vorn_input::Undo", edit([](Model& m) { m.undo(); })},
        {"vorn_input::Redo", edit([](Model& m) { m.redo(); })},
        {"vorn_input::Enter",
         [in] {
             // Enter breaks the line in a multi-line input and submits a single-line one; the
             // separate Submit action submits in both.
             if (in->model().multi_line)
                 in->edit(line_feed);
             else
                 in->submit();
             return true;
         }},
        {"vorn_input::Newline", edit(line_feed)},
        {"vorn_input::Submit",
         [in] {
             in->submit();
             return true;
         }},
        // The desktops this runs on offer no character palette to a Qt window; the key is still taken.
        {"vorn_input::ShowCharacterPalette", [] { return true; }},
    };
    for (const Row& row : rows) actions::on_action(in, row.action, row.handler, actions::Phase::Bubble);
}

}  // namespace vorn_widgets::forms::text
