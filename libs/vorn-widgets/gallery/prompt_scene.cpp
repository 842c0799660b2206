// Scene "prompt": a page with a prompt dialog over its scrim, opened on a prefilled name that the validator
// refuses: the text is selected, the input's frame is drawn in `danger` and the error line shows below it.
#include <QWidget>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

std::unique_ptr<QWidget> build_prompt() {
    auto page = document_page(
        "Introduction",
        "The page under the scrim: the bookmark goes where the caret stood when the prompt opened.");

    auto* input = new forms::text::TextInput();
    input->set_text("Introduction");
    auto* prompt = new overlays::PromptDialog(
        "doc-bookmark", "Add a bookmark", input, [] {}, page.get());
    prompt->set_detail("Bookmarks are listed in the navigator.");
    prompt->set_submit_label("Add");
    prompt->set_validator([](const QString& text) -> std::optional<QString> {
        if (text == "Introduction") return QStringLiteral("A bookmark with this name exists");
        return std::nullopt;
    });
    prompt->open();
    return page;
}

const bool prompt_registered = register_scene({"prompt", build_prompt, std::chrono::milliseconds(400)});

}  // namespace
}  // namespace vorn_widgets::gallery
