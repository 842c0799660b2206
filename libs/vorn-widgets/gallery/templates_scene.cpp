// Scene "templates": the template picker over four templates with the report chosen, its preview drawn with
// a heading, a table and a formula.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "vorn-widgets/documents/render.hpp"
#include "vorn-widgets/documents/templates/picker.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/typography/latex.hpp"

namespace vorn_widgets::gallery {
namespace {

using documents::templates::Template;

const char* const report =
    "# Quarterly report\n\n"
    "Sales by quarter, and how they grew.\n\n"
    "| Quarter | Sales | Growth |\n|---|---:|---:|\n"
    "| Q1 | 12.0 | — |\n| Q2 | 15.0 | 25 % |\n| Q3 | 16.5 | 10 % |\n\n"
    "## Growth\n\n"
    "$$g_q = \\frac{s_q - s_{q-1}}{s_{q-1}}$$\n";

// The picker is shown while its preview loads: the parse and the formula run off the UI thread and draw
// only into a widget on screen.
bool preview_ready(documents::templates::TemplatePicker* picker) {
    auto* preview = picker->preview();
    if (!preview || !preview->drawn()) return false;
    // The kit's widgets carry no meta-object of their own, so the formulas are told apart by their type.
    for (auto* child : preview->findChildren<QWidget*>())
        if (auto* formula = dynamic_cast<typography::math::Latex*>(child);
            formula && formula->state() == primitives::HeldPoll::Pending)
            return false;
    return true;
}

std::unique_ptr<QWidget> build_templates() {
    auto page = themed_page();
    page->resize(860, 480);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(24, 24, 24, 24);
    auto templates = std::make_shared<const std::vector<Template>>(std::vector<Template>{
        {"Blank", "▤", "Basic", "An empty page", "# Untitled\n"},
        {"Report", "▤", "Work", "Headings, a table and a formula", report},
        {"Letter", "▤", "Basic", "Sender, date and greeting", "# Dear reader\n"},
        {"Minutes", "▤", "Work", "What a meeting decided", "# Minutes\n"},
    });
    auto* picker = new documents::templates::TemplatePicker("doc-templates", templates);
    picker->on_use([](std::size_t) {});
    picker->picking()->set_selected(1);
    column->addWidget(picker);
    page->show();
    QElapsedTimer waited;
    waited.start();
    while (!preview_ready(picker) && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return page;
}

const bool templates_registered = register_scene({"templates", build_templates});

}  // namespace
}  // namespace vorn_widgets::gallery
