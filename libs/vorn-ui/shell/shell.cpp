/*
 * Builds the window's frame and keeps its changeable parts in place. The header column is refilled
 * by rebuild_header whenever the banner, tabs or menu bar setting changes, while the side panels
 * are recomputed together by lay_out_panels, because the width of one limits the other. Page
 * changes can fade in, driven by a repeating clock callback. The app menus live outside any one
 * shell and are read when a header is rebuilt.
 */
#include "vorn-ui/shell/shell.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/settings/panels.hpp"
#include "vorn-ui/shell/panel.hpp"
#include "vorn-ui/updates/updates.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/layout/page.hpp"
#include "vorn-widgets/motion/duration.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/shell/chrome.hpp"
#include "vorn-widgets/shell/frame.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_ui::shell {

namespace {

// One value for the whole process, created on first use. An empty optional means no menus were
// set, which differs from a set but empty list.
std::optional<std::vector<vorn_widgets::menus::bar::AppMenu>>& menus_slot() {
    static std::optional<std::vector<vorn_widgets::menus::bar::AppMenu>> menus;
    return menus;
}

QVBoxLayout* bare_column(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

}  // namespace

// A shell builds its menu bar once, so menus set later do not reach a bar that already exists.
void set_app_menus(std::vector<vorn_widgets::menus::bar::AppMenu> menus) { menus_slot() = std::move(menus); }
const std::optional<std::vector<vorn_widgets::menus::bar::AppMenu>>& app_menus() { return menus_slot(); }

// Rises fast and then settles: halfway through, u is 0.5 and 0.875 of the distance from the start
// opacity to 1 is covered. Epsilon stands in for a zero length, so the division stays defined.
float page_opacity(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds length) {
    const float eps = std::numeric_limits<float>::epsilon();
    const float t = std::min(1.0f, std::chrono::duration<float>(elapsed).count() /
                                       std::max(std::chrono::duration<float>(length).count(), eps));
    const float u = 1 - t;
    return kPageStartOpacity + (1 - kPageStartOpacity) * (1 - u * u * u);
}

Shell::Shell(QString title, QWidget* window, QWidget* parent) : QWidget(parent), window_(window) {
    vorn_qt::ids::set_id(this, "shell");
    // Shared by the resize border and the title bar, so both act on the same window.
    auto ops = std::make_shared<vorn_widgets::shell::QtWindowOps>(window);
    auto* border = new vorn_widgets::shell::frame::ResizeBorder(ops, false, this);
    bare_column(this)->addWidget(border);

    scope_ = new vorn_widgets::primitives::focus::FocusScope(border->content());
    scope_->set_root(true);
    const auto& theme = vorn_widgets::theme::Theme::global();
    scope_->setFont(vorn_widgets::buttons::ui_font(13.0f * theme.text_scale, QFont::Normal));
    bare_column(border->content())->addWidget(scope_);

    auto* app = new vorn_widgets::layout::page::AppShell;
    bare_column(scope_)->addWidget(app);

    auto* header = new QWidget;
    header_ = bare_column(header);
    title_bar_ = new vorn_widgets::shell::chrome::TitleBar("titlebar", ops);
    title_bar_->set_title(title);
    app->top_bar(header);

    left_ = new panel::SidePanel("left-panel", panel::PanelSide::Left);
    right_ = new panel::SidePanel("right-panel", panel::PanelSide::Right);
    app->side(left_);
    auto* row = new QWidget;
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(0);
    page_ = new QWidget;
    vorn_qt::ids::set_id(page_, "page");
    page_column_ = bare_column(page_);
    // The page takes the stretch and the right panel has a fixed width, so a slide takes its space
    // from the page or gives it back.
    row_layout->addWidget(page_, 1);
    row_layout->addWidget(right_);
    app->child(row);

    footer_ = new QWidget;
    bare_column(footer_);
    app->bottom_bar(footer_);

    // The release banner follows the release check's state.
    if (auto* updates = updates::updates()) {
        auto refresh = [this, updates] { set_update_banner(updates->banner(nullptr)); };
        connect(updates, &updates::Updates::changed, this, refresh);
        // Assigned directly, since the header is put together just below; set_update_banner would
        // do it twice.
        banner_ = updates->banner(nullptr);
    }
    rebuild_header();
    // F10 anywhere in the window but an overlay opens the menu bar's first menu, its first row marked; the
    // menu hands the keyboard back where it was when it closes.
    vorn_qt::actions::on_action(scope_, "vorn::OpenMenuBar", [this] {
        // Answers false when there is no visible bar with a menu to open.
        if (!menu_bar_ || !menu_bar_->isVisible() || menu_bar_->menus().empty()) return false;
        menu_bar_->open_title(0, true);
        return true;
    });
    // Closes the loop of an edge drag: the handle stores a width, the store signals the change,
    // and the panels are laid out with it.
    connect(&settings::panels::panels(), &settings::panels::Panels::changed, this,
            [this] { lay_out_panels(); });
}

void Shell::set_title(QString title) { title_bar_->set_title(std::move(title)); }

void Shell::set_menu_bar(bool on) {
    menu_bar_on_ = on;
    rebuild_header();
}

void Shell::set_update_banner(QWidget* banner) {
    // The shell disposes of a replaced banner, but passing the same one again must not delete it.
    // Deletion waits for the event loop, so a call made from the old banner itself can finish.
    if (banner_ && banner_ != banner) banner_->deleteLater();
    banner_ = banner;
    rebuild_header();
}

void Shell::set_tabs(QWidget* tabs) {
    if (tabs_ && tabs_ != tabs) tabs_->deleteLater();
    tabs_ = tabs;
    rebuild_header();
}

void Shell::rebuild_header() {
    while (header_->count()) header_->takeAt(0);
    // The order of these additions is the order on screen: title bar, banner, menu bar, tabs. That
    // is why a change to one part refills the whole column.
    header_->addWidget(title_bar_);
    if (banner_) {
        header_->addWidget(banner_);
        // The banner follows the menu bar setting and is hidden together with the bar.
        banner_->setVisible(menu_bar_on_);
    }
    const auto& menus = app_menus();
    // Built at the first rebuild where the bar is on and menus are set; later rebuilds only place
    // it again and switch its visibility.
    if (menu_bar_on_ && menus && !menu_bar_) {
        menu_bar_ = new vorn_widgets::menus::bar::MenuBar("menu-bar", *menus);
    }
    if (menu_bar_) {
        header_->addWidget(menu_bar_);
        menu_bar_->setVisible(menu_bar_on_);
    }
    if (tabs_) header_->addWidget(tabs_);
}

// Unlike tabs or the banner, a replaced panel view is not deleted here; the caller may show it
// again later.
void Shell::set_left_panel(QWidget* view) {
    left_view_ = view;
    lay_out_panels();
}

void Shell::set_right_panel(QWidget* view) {
    right_view_ = view;
    lay_out_panels();
}

void Shell::set_status_bar(QWidget* bar) {
    if (status_ && status_ != bar) status_->deleteLater();
    status_ = bar;
    // The footer holds nothing else, so no rebuild is needed to keep an order.
    if (bar) footer_->layout()->addWidget(bar);
}

// Swaps the content and fades only when a key is given that differs from the last one. The old
// content is hidden, not deleted. Passing no key clears the stored one, so the same key given
// afterwards fades again.
void Shell::set_page(QWidget* content, std::optional<QString> key) {
    if (content != content_) {
        if (content_) content_->hide();
        content_ = content;
        if (content) {
            page_column_->addWidget(content);
            content->show();
        }
    }
    if (key && key != page_key_) {
        // A fade still running is restarted by its start time alone and keeps its effect object.
        fade_start_ = vorn_qt::clock().now();
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(page_);
            page_->setGraphicsEffect(fade_);
        }
    }
    page_key_ = std::move(key);
    fade_tick();
}

float Shell::page_opacity_now() const {
    if (!fade_) return 1.0f;
    return page_opacity(vorn_qt::clock().now() - fade_start_, vorn_widgets::motion::duration(kFade));
}

void Shell::fade_tick() {
    if (!fade_) return;
    const auto length = vorn_widgets::motion::duration(kFade);
    if (vorn_qt::clock().now() - fade_start_ >= length) {
        // At rest the page draws without the effect's extra pass.
        page_->setGraphicsEffect(nullptr);
        // The page owns the effect and deletes it when it is replaced by null, so this pointer
        // must be dropped too. Null also tells page_opacity_now that the page is fully opaque.
        fade_ = nullptr;
        return;
    }
    fade_->setOpacity(page_opacity_now());
    vorn_qt::clock().after(std::chrono::milliseconds(16), this, [this] { fade_tick(); });
}

void Shell::lay_out_panels() {
    const auto& stored = settings::panels::panels();
    const auto layout =
        panel::panel_layout(static_cast<float>(window_ ? window_->width() : width()), stored.left,
                            stored.right, left_view_ != nullptr, right_view_ != nullptr);
    // A panel the layout hides gets no view and slides closed at its clamped width. left_view_ and
    // right_view_ stay set, so a panel hidden in a narrow window returns when the window is
    // widened.
    left_->set_state(layout.left.shown ? left_view_.data() : nullptr, layout.left.width);
    right_->set_state(layout.right.shown ? right_view_.data() : nullptr, layout.right.width);
}

void Shell::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The limits depend on the window's width, so a resize can narrow, hide or bring back a panel.
    lay_out_panels();
}

}  // namespace vorn_ui::shell
