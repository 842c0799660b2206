// Scene "text-input": single-line and multi-line inputs with a selection, a composition underline, a masked
// field, a placeholder and an invalid field, each in the kit's input frame.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using forms::text::TextInput;

// Stacks five captioned inputs, each put into its state by direct calls before it is framed, so no
// timer or focus is needed to reach the states shown.
std::unique_ptr<QWidget> build_text_input() {
    const auto& pal = theme::Theme::global().palette;
    auto page = std::make_unique<QWidget>();
    QPalette p = page->palette();
    p.setColor(QPalette::Window, pal.bg.qcolor());
    p.setColor(QPalette::WindowText, pal.fg_muted.qcolor());
    page->setPalette(p);
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(6);
    // Adds a caption and the framed input below it. The captions take the page's palette `p`,
    // whose WindowText was set to the muted colour. The extra 6 px before a caption, on top of the
    // column's spacing, sets each pair apart from the one above.
    const auto add = [&](const char* caption, TextInput* input, bool invalid = false) {
        auto* label = new QLabel(caption);
        label->setPalette(p);
        column->addSpacing(6);
        column->addWidget(label);
        auto* frame = new forms::Input(input);
        frame->set_invalid(invalid);
        column->addWidget(frame);
    };

    auto* single = new TextInput;
    single->set_text("The quick brown fox jumps");
    // The range counts from zero and excludes its end: in this text 10 is the "b" and 15 the space
    // after "brown", so exactly that word is selected.
    single->select_range(10, 15);
    add("Single line, a word selected", single);

    auto* multi = new TextInput;
    multi->set_multi_line(forms::text::Rows{3, 5});
    multi->set_text("Meeting notes\nAgenda: budget, hiring\nAction items: ");
    // The composition is made straight on the text model, with no input method involved. It comes
    // after set_text() so that it is added to the finished text.
    multi->edit([](forms::text::TextModel& m) { m.compose_text(std::nullopt, "nihao", std::nullopt); });
    add("Multi-line, composing pinyin", multi);

    auto* masked = new TextInput;
    masked->set_masked(true);
    masked->set_text("correct horse");
    add("Password", masked);

    auto* empty = new TextInput;
    empty->set_placeholder("Search documents");
    add("Placeholder", empty);

    // The text alone does not mark the field; the error look comes from the `true` passed to
    // add(), which sets it on the frame.
    auto* invalid = new TextInput;
    invalid->set_text("12,5x");
    add("Invalid value", invalid, true);

    // The height is asked for last, since the layout's size hint covers only the widgets added so
    // far. The width stays at 380 px.
    page->resize(380, page->sizeHint().height());
    return page;
}

const bool text_input_registered = register_scene({"text-input", build_text_input});

}  // namespace
}  // namespace vorn_widgets::gallery
