/*
 * Carries a Qt input-method event into the view's text calls, commit before preedit. An event with
 * neither text ends an open composition by replacing it with nothing, and leaves the view alone
 * when none is open. Losing focus takes the other path, `unmark_text`, which keeps the text.
 */
#include "vorn-lok/view/ime.hpp"

#include <algorithm>

#include "vorn-lok/view/lok_view.hpp"

namespace vorn_lok::view {

void apply_input_method(LokView& view, const QInputMethodEvent& event) {
    const QString& commit = event.commitString();
    const QString& preedit = event.preeditString();
    if (!commit.isEmpty()) view.insert_text(std::nullopt, commit.toStdString());
    if (!preedit.isEmpty()) {
        // The input method's selection within the composition, else its caret; kept never reversed.
        std::optional<Utf16Range> caret, selection;
        for (const QInputMethodEvent::Attribute& a : event.attributes()) {
            if (a.type == QInputMethodEvent::Cursor && a.start >= 0) {
                auto at = static_cast<std::size_t>(a.start);
                caret = Utf16Range{at, at};
            } else if (a.type == QInputMethodEvent::Selection) {
                // A selection made backwards has a negative length: start 5 with length -2 gives 3
                // to 5. Both ends are held at 0 or more before the unsigned cast.
                const int from = std::max(0, std::min(a.start, a.start + a.length));
                const int to = std::max(0, std::max(a.start, a.start + a.length));
                selection = Utf16Range{static_cast<std::size_t>(from), static_cast<std::size_t>(to)};
            }
        }
        view.replace_and_mark_text(std::nullopt, preedit.toStdString(), selection ? selection : caret);
    } else if (commit.isEmpty() && view.marked_text) {
        // The input method cleared its composition.
        view.replace_and_mark_text(std::nullopt, "", std::nullopt);
    }
}

void unmark_text(LokView& view) {
    if (!view.marked_text) return;
    // The text is moved out and the composition closed first, so `insert_text` finds none open.
    std::string text = std::move(view.marked_text->text);
    view.marked_text.reset();
    view.insert_text(std::nullopt, text);
}

}  // namespace vorn_lok::view
