#pragma once
// A document's headings as a flat, indented list with a thin rail down its left edge and an accent marker
// beside the active heading that springs along the rail to a newly active one:
//
//     auto* outline = new Outline("doc-navigator-outline");
//     outline->set_entries({{"h1", "Introduction", 1}, {"h2", "Scope", 2}});
//     outline->set_active("h2");
//     connect(outline, &Outline::selected, pane, &Pane::go_to);   // the pane passes the new active key back
//
// A click on a heading logs "outline {id}: {key}" and emits `selected`, also for the active heading; the
// outline never changes its active heading by itself. It takes no keyboard focus.
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/motion/slide.hpp"

namespace vorn_widgets::lists::outline {

struct OutlineEntry {
    QString key;  // unique within the outline
    QString title;
    unsigned level = 1;  // 1 for a top-level heading
};

// One heading, the child "item-{key}": it takes clicks but never the keyboard.
class OutlineRow : public buttons::Pressable {
    Q_OBJECT
  public:
    OutlineRow(OutlineEntry entry, QWidget* parent);
    void set_active(bool active);

    const OutlineEntry& entry() const { return entry_; }
    bool active() const { return active_; }
    // Where the title starts: 12 px clear of the rail plus 16 px per level below the first.
    qreal title_left() const;

    QSize sizeHint() const override;
    QAccessible::Role a11y_role() const override { return QAccessible::ListItem; }
    void a11y_state(QAccessible::State& s) const override { s.selected = active_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont font() const;
    OutlineEntry entry_;
    bool active_ = false;
};

class Outline : public QWidget {
    Q_OBJECT
  public:
    explicit Outline(std::string_view id, QWidget* parent = nullptr);

    void set_entries(std::vector<OutlineEntry> entries);
    void set_active(std::optional<QString> key);

    OutlineRow* row(std::size_t index) const { return rows_.at(index); }
    std::size_t row_count() const { return rows_.size(); }
    // The marker ("marker-{moves}") while a heading is marked, else none.
    QWidget* marker() const;

    static constexpr std::chrono::milliseconds slide{320};

  Q_SIGNALS:
    void selected(QString key);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

  private:
    // Measures the rows into the slide state and marks the active key; a new mark starts the spring.
    void track();
    void place_marker(float eased);

    std::string id_;
    std::vector<OutlineRow*> rows_;
    std::optional<QString> active_;
    // The active key last found missing from the headings.
    std::optional<QString> missing_;
    // Kept only while an active key is given.
    std::optional<motion::Slide> slide_;
    std::optional<motion::SlideMotion> move_;
    std::uint64_t animated_ = 0;
    QWidget* marker_;
    motion::Animation spring_;
};

}  // namespace vorn_widgets::lists::outline
