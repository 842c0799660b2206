// Scene "menus": a window's menu bar with its View menu open under the title and the Zoom submenu open
// beside it: choice and check marks, a section caption, key captions, dimmed rows and a line of buttons.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/menus/bar.hpp"
#include "vorn-widgets/menus/panel.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;
using menus::model::Check;
using menus::model::Choice;
using menus::model::Menu;
using menus::model::Row;
using menus::model::Submenu;
using primitives::IconName;

Menu view_menu() {
    Menu zoom;
    zoom.item(Row("Zoom In").set_caption("secondary-=").set_icon(IconName::ZoomIn))
        .item(Row("Zoom Out").set_caption("secondary--").set_icon(IconName::ZoomOut))
        .separator()
        .item(Row("100 %").set_kind(Choice{true}))
        .item(Row("Page Width").set_kind(Choice{false}))
        .item(Row("Whole Page").set_kind(Choice{false}).set_unavailable(true));
    Menu view;
    view.buttons({Row("Cut").set_icon(IconName::Scissors).set_caption("secondary-x"),
                  Row("Copy").set_icon(IconName::Copy).set_caption("secondary-c"),
                  Row("Side panel").set_icon(IconName::PanelRight).set_unavailable(true)})
        .header("Show")
        .item(Row("Formatting Marks").set_kind(Check{true}).set_caption("secondary-f10"))
        .item(Row("Ruler").set_kind(Check{false}).set_caption("secondary-shift-r"))
        .item(Row("Sidebar").set_kind(Check{true}))
        .separator()
        .item(Row("Zoom").set_kind(Submenu{zoom}))
        .item(Row("Full Screen").set_icon(IconName::Fullscreen).set_caption("secondary-shift-j"))
        .item(Row("Services").set_unavailable(true));
    return view;
}

std::unique_ptr<QWidget> build_menus() {
    auto page = themed_page();
    page->resize(900, 600);
    auto* col = new QVBoxLayout(page.get());
    col->setContentsMargins(12, 6, 12, 12);
    col->setSpacing(12);
    using menus::bar::AppMenu;
    std::vector<AppMenu> titles = {{"File", {}}, {"Edit", {}}, {"View", {}}, {"Insert", {}}, {"Tools", {}}};
    auto* bar = new menus::bar::MenuBar("menu-bar", titles);
    col->addWidget(bar);
    auto* text = new QLabel("The quarterly report: the figures, the outlook and the notes on method.");
    text->setFont(buttons::ui_font(13, QFont::Normal));
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, theme::Theme::global().palette.fg_muted.qcolor());
    text->setPalette(p);
    col->addWidget(text);
    col->addStretch(1);
    // The View menu opens once the page is laid out, so it hangs under its title; its Zoom row opens the
    // submenu with its first row marked.
    QWidget* root = page.get();
    vorn_qt::clock().after(50ms, root, [bar] {
        bar->open_title(2, false);
        const Menu rows = view_menu();
        bar->panel()->set_rows(rows);
        bar->panel()->redraw();
        bar->open().press(
            rows, 0, 6, 0, [] {}, bar->window());
    });
    return page;
}

const bool menus_registered = register_scene({"menus", build_menus, 400ms});

}  // namespace
}  // namespace vorn_widgets::gallery
