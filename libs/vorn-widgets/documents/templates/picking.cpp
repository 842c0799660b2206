/*
 * Turns a category, a search text and a stored selection into the template indices to show and the
 * one to treat as chosen. The free functions keep no state: filtering yields the visible indices,
 * and the fallback and key steps work on those. `Picking` holds the inputs and emits `changed`
 * when one of them changes, the cue to compute the results again.
 */
#include "vorn-widgets/documents/templates/picking.hpp"

#include <algorithm>

#include "vorn-widgets/forms/picks.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_widgets::documents::templates {

std::vector<std::size_t> visible_templates(std::span<const Template> templates, const QString& category,
                                           const QString& query) {
    const bool every_category = category == QLatin1String(all_category.data(), all_category.size());
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const Template& t = templates[i];
        if (!every_category && t.category != category) continue;
        // Only the template's texts are lowered here, so the query must arrive lower-cased: a raw
        // "REP" would match nothing.
        if (!query.isEmpty() && !t.name.toLower().contains(query) && !t.about.toLower().contains(query))
            continue;
        visible.push_back(i);
    }
    return visible;
}

std::optional<std::size_t> effective_selection(std::span<const std::size_t> visible, std::size_t selected) {
    if (std::find(visible.begin(), visible.end(), selected) != visible.end()) return selected;
    if (visible.empty()) return std::nullopt;
    return visible.front();
}

std::vector<QString> category_options(std::span<const Template> templates) {
    std::vector<QString> options{QString::fromLatin1(all_category)};
    for (const Template& t : templates)
        if (std::find(options.begin(), options.end(), t.category) == options.end())
            options.push_back(t.category);
    return options;
}

std::optional<std::size_t> stepped_selection(std::span<const std::size_t> visible,
                                             std::optional<std::size_t> effective, std::string_view key) {
    if (visible.empty()) return std::nullopt;
    if (key == "home") return visible.front();
    if (key == "end") return visible.back();
    // "home" and "end" are answered above because they need no starting point; "up" and "down" do.
    if (!effective) return std::nullopt;
    const auto place = std::size_t(std::find(visible.begin(), visible.end(), *effective) - visible.begin());
    // An index that is not visible has no neighbours. Without this check, "up" would jump to the
    // last visible template.
    if (place == visible.size()) return std::nullopt;
    if (key == "up" && place > 0) return visible[place - 1];
    if (key == "down" && place + 1 < visible.size()) return visible[place + 1];
    return std::nullopt;
}

Picking::Picking(forms::text::TextInput* search, QObject* parent) : QObject(parent), search_(search) {
    setObjectName(QStringLiteral("picking"));
    connect(search, &forms::text::TextInput::input_event, this, [this](forms::text::TextInputEvent e) {
        if (e == forms::text::TextInputEvent::Changed) Q_EMIT changed();
    });
}

forms::text::TextInput* Picking::search() const { return search_; }

QString Picking::query() const {
    // The `QPointer` turns null once the input is destroyed; the query is then empty and filters
    // nothing.
    return search_ ? forms::picks::normalised_query(QString::fromStdString(search_->text())) : QString();
}

void Picking::set_category(QString category) {
    if (category == category_) return;
    category_ = std::move(category);
    Q_EMIT changed();
}

void Picking::set_selected(std::size_t index) {
    // Storing the same index again emits nothing. The index is not checked against any list.
    if (index == selected_) return;
    selected_ = index;
    Q_EMIT changed();
}

}  // namespace vorn_widgets::documents::templates
