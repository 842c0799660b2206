#pragma once
// The navigator's widget in the window's left side: Back, the outline/pages/bookmarks tabs, and the current
// tab's list in a scroll area. It owns the window's `Navigator`, follows the active tab's view, and sends a
// picked row's place to the window, which records the way back before the cursor moves.
//
//   auto* pane = new NavigatorView(docs);
//   pane->follow(tab->view.get(), tab->view->handle());   // at every render
//   pane->draw();
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/navigate/navigator.hpp"

namespace vorn_widgets::buttons {
class Button;
class SegmentedControl;
}  // namespace vorn_widgets::buttons
namespace vorn_widgets::layout::scroll {
class ScrollArea;
}

namespace vorn_doc::navigate {

// Records the active tab's cursor on the back stack, then moves the cursor to `rect`.
void update_docs_from_pane(docs::Docs& docs, const TwipRect& rect);

class NavigatorView : public QWidget {
  public:
    explicit NavigatorView(docs::Docs& docs, QWidget* parent = nullptr);

    Navigator& navigator() { return *nav_; }
    // Binds the navigator to the view (null: none).
    void follow(LokView* view, const DocHandle& doc);
    // Brings Back, the tabs and the list in line with the state; a list is made again only when what it
    // shows changed.
    void draw();

  private:
    // What the body shows, to tell whether it must be made again.
    struct Shown {
        NavigatorTab tab = NavigatorTab::Outline;
        std::vector<std::string> rows;
        std::optional<std::size_t> selected;
    };
    Shown wanted() const;
    QWidget* make_body(const Shown& shown);
    void pick(const TwipRect& rect);

    QPointer<docs::Docs> docs_;
    Navigator* nav_;
    vorn_widgets::buttons::Button* back_;
    vorn_widgets::buttons::SegmentedControl* tabs_;
    vorn_widgets::layout::scroll::ScrollArea* scroll_;
    std::optional<Shown> shown_;
};

}  // namespace vorn_doc::navigate
