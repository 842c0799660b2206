#pragma once
// `TemplatePicker`: the new-document dialog's choice of a template. The left column holds the search field,
// the category chips and the template list; the right side shows the chosen template's name, the use
// button and its body drawn by the markdown renderer:
//
//     auto* picker = new TemplatePicker("doc-templates", templates);
//     picker->on_use([this](std::size_t index) { create_from(index); });
//
// Every change of the category, the search text or the selection rebuilds what depends on it. A use (the
// button, or Enter in the list) logs "template picker: use {index}" and calls the use callback with the
// effective selection; the picker neither closes nor changes itself after it.
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/documents/templates/picking.hpp"
#include "vorn-widgets/documents/templates/template.hpp"

class QVBoxLayout;

namespace vorn_widgets::buttons {
class Button;
}
namespace vorn_widgets::forms {
class ChoiceChips;
}
namespace vorn_widgets::layout::scroll {
class ScrollArea;
}
namespace vorn_widgets::documents::render {
class MarkdownRenderer;
}

namespace vorn_widgets::documents::templates {

// One template in the list, the child "template-{index}": it takes clicks but never the focus.
class TemplateRow : public buttons::Pressable {
    Q_OBJECT
  public:
    TemplateRow(std::size_t index, const Template& entry, QWidget* parent);
    // Whether the row is the effective selection, and its 1-based place among `of` visible rows.
    void set_state(bool selected, std::size_t place, std::size_t of);

    std::size_t index() const { return index_; }
    bool selected() const { return selected_; }
    std::size_t place() const { return place_; }
    std::size_t set_size() const { return set_size_; }

    QSize sizeHint() const override;
    QAccessible::Role a11y_role() const override { return QAccessible::ListItem; }
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::size_t index_;
    const Template& entry_;
    bool selected_ = false;
    std::size_t place_ = 0, set_size_ = 0;
};

// The list, the child "list": the keyboard's way through the visible templates while it has the focus.
class TemplateList : public QWidget {
    Q_OBJECT
  public:
    // `on_key` hears the list keys ("up", "down", "home", "end", "enter") pressed while the list has the
    // focus; whatever the modifiers, other keys go on to the parents.
    TemplateList(std::function<void(std::string_view key)> on_key, QWidget* parent);
    QVBoxLayout* rows() const { return rows_; }
    // Scrolls the rows so `row` shows whole.
    void reveal(QWidget* row);

  protected:
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    std::function<void(std::string_view key)> on_key_;
    QVBoxLayout* rows_;
    layout::scroll::ScrollArea* scroll_;
};

class TemplatePicker : public QWidget {
    Q_OBJECT
  public:
    using OnUse = std::function<void(std::size_t index)>;

    // An empty list stops the program ("a template picker has templates").
    TemplatePicker(std::string_view id, Templates templates, QWidget* parent = nullptr);

    TemplatePicker& on_use(OnUse on_use);

    Picking* picking() const { return picking_; }
    const std::vector<std::size_t>& visible() const { return visible_; }
    std::optional<std::size_t> effective() const { return effective_; }
    TemplateList* list() const { return list_; }
    // The row of template `index` while it is visible, else null.
    TemplateRow* row(std::size_t index) const;
    // The use button and the preview's renderer while a template is chosen, else null.
    buttons::Button* use_button() const { return use_; }
    render::MarkdownRenderer* preview() const { return preview_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh();
    void rebuild_rows();
    void rebuild_detail();
    void use(std::size_t index);
    void list_key(std::string_view key);

    Templates templates_;
    OnUse on_use_;
    Picking* picking_;
    forms::ChoiceChips* chips_;
    TemplateList* list_;
    QWidget* left_;
    QVBoxLayout* detail_column_;
    QWidget* detail_ = nullptr;
    buttons::Button* use_ = nullptr;
    render::MarkdownRenderer* preview_ = nullptr;
    std::vector<TemplateRow*> rows_;
    std::vector<std::size_t> visible_;
    std::optional<std::size_t> effective_;
    // What the detail side was last built for: nothing yet, or the chosen index (none when nothing shows).
    std::optional<std::optional<std::size_t>> detail_for_;
};

}  // namespace vorn_widgets::documents::templates
