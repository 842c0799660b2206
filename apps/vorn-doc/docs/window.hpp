#pragma once
// The word processor's window content, the content view of the root: the shell frame with the tab strip,
// the side-pane places and the status bar; the document area with its notices, the active tab's document
// view, the find bar and the offered context menu; the office modals; and the window-level actions. It is
// built once and drawn again from `Docs` at every notification of it.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/docs/type_ahead.hpp"

class QStackedLayout;
class QVBoxLayout;

namespace vorn_ui::shell {
class Shell;
}
namespace vorn_widgets::navigation::editor_tabs {
class EditorTabs;
}
namespace vorn_widgets::shell::bars {
class StatusBarItem;
}
namespace vorn_widgets::shell::status {
class ZoomControl;
}
namespace vorn_widgets::feedback {
class EmptyState;
}
namespace vorn_widgets::menus::hosts {
class ContextMenu;
}

namespace vorn_doc::docs {

class DocsWindow : public QWidget {
    Q_OBJECT
  public:
    // `window`: the top-level window the shell frame moves and resizes.
    DocsWindow(Docs& docs, QWidget* window);

    vorn_ui::shell::Shell* shell() const { return shell_; }
    // The open office modal's dialog, if any.
    QWidget* office_modal() const { return modal_; }

  protected:
    // A key nothing took while the window shows an open still loading waits for its document.
    void keyPressEvent(QKeyEvent* event) override;
    // A window shown with nothing focused gives the keyboard to the window itself, not to the first of its
    // tab stops: keys typed before a document is there wait for it.
    bool event(QEvent* event) override;

  private:
    void render();
    void wire_actions();
    void draw_tabs();
    void draw_panes(bool has_tab);
    void draw_status(const vorn_office::DocumentTab* tab);
    void draw_document(vorn_office::DocumentTab* tab);
    void draw_notices(const vorn_office::DocumentTab* tab);  // none: only the engine's stop
    void clear_notices();
    // Moves the keyboard from the window's frame to the active tab's document view.
    void focus_document_from_frame();
    void draw_overlays(vorn_office::DocumentTab* tab);
    void draw_modal();
    void draw_dialog();

    QPointer<Docs> docs_;
    QPointer<QWidget> window_;
    vorn_ui::shell::Shell* shell_;
    vorn_widgets::navigation::editor_tabs::EditorTabs* tabs_;
    vorn_widgets::shell::bars::StatusBarItem* state_item_;
    vorn_widgets::shell::bars::StatusBarItem* count_item_;
    vorn_widgets::shell::status::ZoomControl* zoom_;
    QWidget* page_;
    QVBoxLayout* notices_;
    QString notices_key_;  // what the banners on screen say
    vorn_widgets::menus::hosts::ContextMenu* menu_host_;
    QWidget* views_;
    QStackedLayout* view_stack_;
    vorn_widgets::feedback::EmptyState* empty_ = nullptr;
    QWidget* find_layer_;
    // The document view of each tab, made when the tab is first shown.
    std::map<std::uint64_t, QPointer<QWidget>> elements_;
    // The modal on screen and the slot alternative and tab it was drawn for.
    QPointer<QWidget> modal_;
    std::optional<std::pair<std::size_t, std::uint64_t>> modal_key_;
    // The widget of the dialog slot and the slot's tag it shows.
    QPointer<QWidget> dialog_widget_;
    std::uint8_t dialog_drawn_ = kNoDialog;
    std::optional<std::uint64_t> shown_tab_;
    QString empty_text_;
    TypeAhead type_ahead_;
};

}  // namespace vorn_doc::docs
