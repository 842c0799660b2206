#pragma once
// The frame of every app window: the client-side resize border and focus scope around the kit's page
// layout, which stacks the title bar, the update banner and the menu bar, the tab strip, a row of the left
// side panel, the page and the right side panel, and the status bar. The page fades in when its key changes.
//
//     auto* shell = new Shell("VornDoc", window);
//     shell->set_left_panel(outline);          // slides open; nullptr slides it closed
//     shell->set_page(view, "tab-3");          // a new key fades the page in from 0.4
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

#include "vorn-widgets/menus/bar.hpp"

class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace vorn_widgets::shell::chrome {
class TitleBar;
}
namespace vorn_widgets::primitives::focus {
class FocusScope;
}

namespace vorn_ui::shell {

namespace panel {
class SidePanel;
}

// The application's menus, set once by the root view; the shell draws them in its menu bar.
void set_app_menus(std::vector<vorn_widgets::menus::bar::AppMenu> menus);
const std::optional<std::vector<vorn_widgets::menus::bar::AppMenu>>& app_menus();

inline constexpr std::chrono::milliseconds kFade{200};
inline constexpr float kPageStartOpacity = 0.4f;
// The page's opacity `elapsed` into its fade (an ease-out cubic from 0.4 to 1 over `length`).
float page_opacity(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds length);

class Shell : public QWidget {
  public:
    // `window`: the top-level window whose moves, resizes and controls the frame drives.
    Shell(QString title, QWidget* window, QWidget* parent = nullptr);

    void set_title(QString title);
    void set_menu_bar(bool on);
    void set_update_banner(QWidget* banner);
    void set_tabs(QWidget* tabs);
    void set_left_panel(QWidget* view);
    void set_right_panel(QWidget* view);
    void set_status_bar(QWidget* bar);
    // The page's content; a key that differs from the last one starts the fade.
    void set_page(QWidget* content, std::optional<QString> key = std::nullopt);

    vorn_widgets::primitives::focus::FocusScope* focus() const { return scope_; }
    vorn_widgets::shell::chrome::TitleBar* title_bar() const { return title_bar_; }
    vorn_widgets::menus::bar::MenuBar* menu_bar() const { return menu_bar_; }
    panel::SidePanel* left() const { return left_; }
    panel::SidePanel* right() const { return right_; }
    QWidget* page() const { return page_; }
    float page_opacity_now() const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void rebuild_header();
    void lay_out_panels();
    void fade_tick();

    QPointer<QWidget> window_;
    vorn_widgets::primitives::focus::FocusScope* scope_;
    vorn_widgets::shell::chrome::TitleBar* title_bar_;
    QVBoxLayout* header_;
    vorn_widgets::menus::bar::MenuBar* menu_bar_ = nullptr;
    QPointer<QWidget> banner_, tabs_, status_, left_view_, right_view_;
    bool menu_bar_on_ = true;
    panel::SidePanel* left_;
    panel::SidePanel* right_;
    QWidget* page_;
    QVBoxLayout* page_column_;
    QPointer<QWidget> content_;
    std::optional<QString> page_key_;
    std::chrono::nanoseconds fade_start_{0};
    QGraphicsOpacityEffect* fade_ = nullptr;
    QWidget* footer_;
};

}  // namespace vorn_ui::shell
