#pragma once
// One open menu on screen: the root level and a floating level per open submenu, raised above the window's
// content, with the keyboard focus taken into the menu while it is open. It follows the host's `Open`:
//
//     auto* panel = new MenuPanel("menu-bar", open, bar);   // owned by `bar`
//     panel->set_rows(file_menu);                           // the menu of this moment
//     open->open(file_menu, Anchored{}, false);             // the panel shows it
//
// Keys go to `Open::key` (enter and space choose on release); a key the menu does not use goes to the
// host's fallback (the bar steps between titles with it). A press outside the menu and the host, or the
// focus leaving the menu, closes it; closing hands the focus back before a chosen row's handler runs.
// The panel redraws once per turn of the event loop after the state or the rows changed, as a frame would.
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/menus/draw.hpp"
#include "vorn-widgets/menus/model.hpp"
#include "vorn-widgets/menus/open.hpp"

class QWidget;

namespace vorn_widgets::primitives {
class Raised;
}
namespace vorn_widgets::forms::text {
class TextInput;
}

namespace vorn_widgets::menus::menu {

class MenuFocus;
class LevelFloat;

class MenuPanel : public QObject {
  public:
    // `host`: the widget the menu belongs to; its layer and window carry the menu.
    MenuPanel(std::string id, Open* open, QWidget* host);
    ~MenuPanel() override;

    // The menu of this moment; marks that no longer match their rows are dropped at the next redraw.
    void set_rows(model::Menu rows);
    const model::Menu& rows() const { return rows_; }
    // A key the open menu did not use (its name as the key map writes it); answers whether it was used.
    void set_unused_key(std::function<bool(std::string_view key)> fn) { unused_key_ = std::move(fn); }
    // A text input shown in a search line at the top of the root level while the menu is open: typing goes
    // to it while the arrows still move the mark. It stays the caller's: closing the menu hands it back
    // unparented.
    void set_filter(forms::text::TextInput* input);

    // Logs "menu {id}: closed" and closes the menu (which hands the focus back).
    void dismiss();
    // Redraws now rather than at the next turn of the event loop.
    void redraw();

    const std::string& id() const { return id_; }
    // The menu's focus handle while open.
    QWidget* focus_handle() const;
    // The drawn level `n`, or nullptr.
    draw::LevelPanel* level(std::size_t n) const;
    std::size_t level_count() const { return floats_.size(); }
    // The raised widget of level `n`, or nullptr.
    primitives::Raised* level_float(std::size_t n) const;

    // The 120 ms entry of each panel (1 ms with reduced motion).
    static constexpr std::chrono::milliseconds entry{120};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class MenuFocus;
    void schedule();
    void sync();
    void build_root();
    void tear_down();
    bool place_level(std::size_t n);
    void record_bounds(std::size_t n);
    void on_focus_changed(QWidget* now);
    bool on_key(std::string_view key, bool release, bool modified, bool repeated);
    draw::Wiring wiring();
    QWidget* search_line();
    void release_filter();

    std::string id_;
    QPointer<Open> open_;
    QPointer<QWidget> host_;
    QPointer<forms::text::TextInput> filter_;
    model::Menu rows_;
    std::function<bool(std::string_view)> unused_key_;
    QPointer<MenuFocus> focus_;
    // One raised level per open level; the level's rows as they were when it was drawn.
    std::vector<QPointer<LevelFloat>> floats_;
    std::vector<const model::Menu*> drawn_rows_;
    bool scheduled_ = false;
    bool filtering_ = false;
    QMetaObject::Connection focus_watch_;
};

}  // namespace vorn_widgets::menus::menu
