#pragma once
// The in-window menu bar: a line of menu titles with one drop-down menu open at a time under its title,
// keyboard travel between titles, and switching menus by hovering another title while one is open.
//
//     AppMenu file{"File", {MenuAction{"Save", "office::Save"}, MenuSeparator{}, AppMenu{"Recent", {...}}}};
//     auto* bar = new MenuBar("menu-bar", {file, edit}, shell);
//
// The application describes its menus once in this form; the bar turns them into menu rows (action rows
// dispatch their action to the window, with the action's key binding as caption) each time a menu opens.
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorn-widgets/menus/model.hpp"
#include "vorn-widgets/menus/open.hpp"

namespace vorn_widgets::menus::menu {
class MenuPanel;
}

namespace vorn_widgets::menus::bar {

struct AppMenuItem;

// An application menu: a title and its items.
struct AppMenu {
    std::string name;
    std::vector<AppMenuItem> items;
};
struct MenuSeparator {};
// A menu the operating system fills; there is none to show here.
enum class OsMenuKind : std::uint8_t { Services = 0 };
struct OsMenu {
    std::string name;
    OsMenuKind kind = OsMenuKind::Services;
};
// A row that dispatches `action` ("office::Save").
struct MenuAction {
    std::string name;
    std::string action;
    bool disabled = false;                          // shown dimmed, never chosen
    std::optional<std::string> tip = std::nullopt;  // why it is dimmed, shown on hover
};
struct AppMenuItem {
    std::variant<MenuSeparator, AppMenu, OsMenu, MenuAction> value;
    AppMenuItem(MenuSeparator s) : value(s) {}
    AppMenuItem(AppMenu m) : value(std::move(m)) {}
    AppMenuItem(OsMenu m) : value(std::move(m)) {}
    AppMenuItem(MenuAction a) : value(std::move(a)) {}
};

// One application menu as menu rows; captions are the bindings that hold at `window`'s focus.
model::Menu convert_menu(const AppMenu& menu, const QWidget* window);

// Where each title was last painted and the title whose menu is open (or was last opened or stepped to).
struct Titles {
    std::vector<menu::Bounds> bounds;
    std::size_t selected = 0;
};

class Title;

class MenuBar : public QWidget {
  public:
    MenuBar(std::string_view id, std::vector<AppMenu> menus, QWidget* parent = nullptr);
    ~MenuBar() override;

    // Replaces the menus; a selected title past the new last one is treated as the last.
    void set_menus(std::vector<AppMenu> menus);
    const std::vector<AppMenu>& menus() const { return menus_; }

    // Opens the menu of title `index`: with `by_keyboard` its first available row is marked.
    void open_title(std::size_t index, bool by_keyboard);
    // A key by its key-map name, as the bar hears it; whether the bar used it.
    bool bar_key(std::string_view key);

    menu::Open& open() { return *open_; }
    menu::MenuPanel* panel() const { return panel_; }
    const Titles& titles() const { return titles_; }
    // The selected title clamped to the titles there are.
    std::size_t selected() const;
    Title* title(std::size_t index) const { return title_widgets_.at(index); }
    bool focused() const { return hasFocus(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    friend class Title;
    void build_titles();
    void measure();
    menu::Bounds title_bounds(std::size_t index) const;

    std::vector<AppMenu> menus_;
    menu::Open* open_;
    menu::MenuPanel* panel_;
    Titles titles_;
    std::vector<Title*> title_widgets_;
};

// One title ("title[i]"): 20, 24 or 28 px high by density, 8 px side padding, 6 px corners, text 12 px.
class Title : public QWidget {
  public:
    Title(MenuBar* bar, std::size_t index, QString name);

    // `focus` ring: the keyboard position in a focused bar with no menu open; `hover` background: the open
    // menu's title, or the title under the pointer.
    bool shows_ring() const;
    bool shows_background() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    MenuBar* bar_;
    std::size_t index_;
    QString name_;
    bool hovered_ = false;
};

}  // namespace vorn_widgets::menus::bar
