#pragma once
// The strip of open documents at the top of a window's content: one tab per document, the active one
// marked, pinned tabs with an unpin button, other tabs with a close button and an unsaved-changes dot,
// preview tabs in italics, drag to reorder, and horizontal scrolling that brings the active tab into view
// once per change of the active tab. The strip owns no document state: the app sets the tab list and the
// active id, and hears every choice through the callbacks; nothing changes until the app sets a new list.
//
//     auto* tabs = new EditorTabs("doc-tabs", window);
//     tabs->set_on_select([this](const std::string& id) { activate(id); });
//     tabs->set_tabs(open_documents());
//     tabs->set_active(current_id());
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::layout::scroll {
class ScrollArea;
}

namespace vorn_widgets::navigation::editor_tabs {

struct EditorTab {
    std::string id;  // unique within the strip
    std::string title;
    std::optional<primitives::IconName> icon;
    bool dirty = false;
    bool pinned = false;
    bool preview = false;
    bool operator==(const EditorTab&) const = default;
};

class Tab;

class EditorTabs : public QWidget {
    Q_OBJECT
  public:
    using OnTab = std::function<void(const std::string& id)>;

    explicit EditorTabs(std::string_view id, QWidget* parent = nullptr);
    ~EditorTabs() override;

    void set_tabs(std::vector<EditorTab> tabs);
    // None, or an id no tab has: no tab is drawn active.
    void set_active(std::optional<std::string> id);
    void set_on_select(OnTab f) { on_select_ = std::move(f); }
    void set_on_close(OnTab f) { on_close_ = std::move(f); }
    void set_on_unpin(OnTab f) { on_unpin_ = std::move(f); }
    void set_on_keep(OnTab f) { on_keep_ = std::move(f); }
    // Without it tabs cannot be dragged.
    void set_on_move(std::function<void(std::size_t from, std::size_t to)> f);

    const std::vector<EditorTab>& tabs() const { return tabs_; }
    const std::optional<std::string>& active() const { return active_; }
    std::optional<std::size_t> active_index() const;
    layout::scroll::ScrollArea* row() const { return row_; }
    // Where the app's overflow control goes, at the strip's right end.
    QWidget* overflow_slot() const { return overflow_slot_; }
    // The strip's identity in drag payloads: a tab from another strip is never taken.
    std::uint64_t drag_identity() const { return identity_; }

    static constexpr const char* drag_mime = "application/x-vorn-editor-tab";

    // A choice made on a tab or from outside the strip (the overflow list): logged, then the app's callback.
    void select(const std::string& id);

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    friend class Tab;
    void rebuild();
    void schedule_follow();
    void follow();
    void tell(const char* action, const std::string& id, const OnTab& f);

    std::vector<EditorTab> tabs_;
    std::optional<std::string> active_;
    OnTab on_select_, on_close_, on_unpin_, on_keep_;
    std::function<void(std::size_t, std::size_t)> on_move_;
    // The active id last scrolled into view: unset until the first follow, then the id or its absence.
    std::optional<std::optional<std::string>> followed_;
    std::uint64_t identity_;
    layout::scroll::ScrollArea* row_;
    QWidget* content_;
    QWidget* overflow_slot_;
    std::vector<Tab*> tab_widgets_;
};

}  // namespace vorn_widgets::navigation::editor_tabs
