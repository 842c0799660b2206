// Scene "text-input": single-line and multi-line inputs with a selection, a composition underline, a masked
// field, a placeholder and an invalid field. Each input sits in a plain outline drawn by the scene (the kit's
// form field puts its own around it).
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using forms::text::TextInput;

// A 1 px rounded outline in `border`, or `danger` for an invalid field, around one input.
class Outline : public QWidget {
  public:
    Outline(TextInput* input, bool invalid) : invalid_(invalid) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(10, 7, 10, 7);
        box->addWidget(input);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& pal = theme::Theme::global().palette;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen((invalid_ ? pal.danger : pal.border).qcolor(), 1));
        p.setBrush(pal.surface.qcolor());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

  private:
    bool invalid_;
};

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
    const auto add = [&](const char* caption, TextInput* input, bool invalid = false) {
        auto* label = new QLabel(caption);
        label->setPalette(p);
        column->addSpacing(6);
        column->addWidget(label);
        column->addWidget(new Outline(input, invalid));
    };

    auto* single = new TextInput;
    single->set_text("The quick brown fox jumps");
    single->select_range(10, 15);
    add("Single line, a word selected", single);

    auto* multi = new TextInput;
    multi->set_multi_line(forms::text::Rows{3, 5});
    multi->set_text("Meeting notes\nAgenda: budget, hiring\nAction items: ");
    multi->edit([](forms::text::TextModel& m) { m.compose_text(std::nullopt, "nihao", std::nullopt); });
    add("Multi-line, composing pinyin", multi);

    auto* masked = new TextInput;
    masked->set_masked(true);
    masked->set_text("correct horse");
    add("Password", masked);

    auto* empty = new TextInput;
    empty->set_placeholder("Search documents");
    add("Placeholder", empty);

    auto* invalid = new TextInput;
    invalid->set_text("12,5x");
    add("Invalid value", invalid, true);

    page->resize(380, page->sizeHint().height());
    return page;
}

const bool registered = register_scene({"text-input", build_text_input});

}  // namespace
}  // namespace vorn_widgets::gallery
