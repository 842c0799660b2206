#pragma once
// What the template picker keeps between changes (`Picking`: the category, the search field, the stored
// selection) and the rules that turn it into what the picker shows. The stored selection is never replaced
// by a fallback, so a template hidden by a filter is chosen again once the filter lets it through:
//
//     auto shown = visible_templates(*templates, picking->category(), normalised_query(search));
//     auto chosen = effective_selection(shown, picking->selected());
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-widgets/documents/templates/template.hpp"

namespace vorn_widgets::forms::text {
class TextInput;
}

namespace vorn_widgets::documents::templates {

// The category that lets every template through; a literal, not a translated text.
inline constexpr std::string_view all_category = "All";

// The indices of the templates, in list order, whose category passes (`category` is "All" or equal) and
// whose lower-cased name or about contains `query` (an empty query passes all).
std::vector<std::size_t> visible_templates(std::span<const Template> templates, const QString& category,
                                           const QString& query);
// `selected` when it is visible, else the first visible index; none when nothing is visible.
std::optional<std::size_t> effective_selection(std::span<const std::size_t> visible, std::size_t selected);
// "All", then each distinct category in order of first appearance.
std::vector<QString> category_options(std::span<const Template> templates);
// The index a list key ("up", "down", "home", "end") selects, or none when the key does not move it; no
// wrap-around.
std::optional<std::size_t> stepped_selection(std::span<const std::size_t> visible,
                                             std::optional<std::size_t> effective, std::string_view key);

// The child "picking" of a picker: its state, emitting `changed` on every change.
class Picking : public QObject {
    Q_OBJECT
  public:
    // `search` is the picker's search input; the picking only reads it.
    Picking(forms::text::TextInput* search, QObject* parent);

    const QString& category() const { return category_; }
    std::size_t selected() const { return selected_; }
    forms::text::TextInput* search() const;
    // The search text trimmed of white space and lower-cased.
    QString query() const;

    void set_category(QString category);
    void set_selected(std::size_t index);

  Q_SIGNALS:
    void changed();

  private:
    QString category_ = QString::fromLatin1(all_category);
    QPointer<forms::text::TextInput> search_;
    std::size_t selected_ = 0;
};

}  // namespace vorn_widgets::documents::templates
