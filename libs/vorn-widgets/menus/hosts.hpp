#pragma once
// The context-menu host: wraps an area of a window (a document view) and shows a menu at a point of it,
// where the user pressed the right button or where the app asks:
//
//     auto* host = new ContextMenu("doc-menu", entries, page);
//     host->add_child(view);
//     host->request(ticket, {x, y});   // opens once per new ticket, at a window position
//
// The app makes a new ticket for each request it wants served; the same ticket again changes nothing, even
// after the user dismissed the menu. A left press into the area while the menu is open closes it and goes
// no further; while it is closed, presses reach the content untouched.
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>

#include "vorn-widgets/menus/model.hpp"
#include "vorn-widgets/menus/open.hpp"

namespace vorn_widgets::menus::menu {
class MenuPanel;
}

namespace vorn_widgets::menus::hosts {

class ContextMenu : public QWidget {
  public:
    ContextMenu(std::string_view id, model::Menu entries, QWidget* parent = nullptr);
    ~ContextMenu() override;

    // The menu to show from now on.
    void set_entries(model::Menu entries);
    // Adds a child to the area's column.
    void add_child(QWidget* child);
    // An open request: opens the menu at `point` (window coordinates) unless `ticket` was served already.
    void request(std::uint64_t ticket, QPointF point);
    // With the right-click trigger a right press on the area opens the menu at the pointer.
    void set_right_click(bool on);

    menu::Open& open() { return *open_; }
    menu::MenuPanel* panel() const { return panel_; }
    std::optional<std::uint64_t> asked() const { return asked_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    void measure();
    bool in_area(QObject* watched) const;

    menu::Open* open_;
    menu::MenuPanel* panel_;
    model::Menu entries_;
    std::optional<std::uint64_t> asked_;
    bool right_click_ = false;
};

}  // namespace vorn_widgets::menus::hosts
