/*
 * Shows the pane's command states in the two font fields and sends a pick back to the pane as a
 * command with one argument. Each refresh rebuilds the options from the state first and sets the
 * value last, so a non-empty current value is already among them. The constructors connect the
 * pick signal and end with a refresh, so a new field shows the current state at once. Neither
 * field keeps a state of its own between refreshes.
 */
#include "vorn-office/panel/font_fields.hpp"

#include <QHBoxLayout>

#include <algorithm>
#include <charconv>
#include <utility>

#include "vorn-office/lib/office_state.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/combobox.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_office::panel {

using vorn_widgets::forms::SelectOption;

namespace {

// The whole text has to be a number: "10.5" gives 10.5, while "12pt" stops at the "p" before the
// end and gives nothing. The decimal separator is a point whatever the locale.
std::optional<double> number_of(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::vector<SelectOption> options_of(const std::vector<std::string>& texts) {
    std::vector<SelectOption> options;
    for (const auto& text : texts) {
        SelectOption option;
        option.value = option.label = QString::fromStdString(text);
        options.push_back(std::move(option));
    }
    return options;
}

QHBoxLayout* flush_row(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid; a
// caller that adds a size must copy the list.
const std::vector<std::string>& font_size_choices() {
    static const std::vector<std::string> sizes{"8",  "9",  "10", "10.5", "11", "12", "14", "16", "18",
                                                "20", "22", "24", "26",   "28", "36", "48", "72"};
    return sizes;
}

std::vector<std::string> sort_sizes(const CommandState& state) {
    std::vector<std::string> sizes = font_size_choices();
    // Marker states such as mixed or disabled are not values and so never turn into an option. An
    // empty text does count as a value and needs its own check.
    if (state_kind(state) == StateKind::Value && !state->empty() &&
        std::ranges::find(sizes, *state) == sizes.end())
        sizes.push_back(*state);
    std::vector<std::pair<double, std::string>> numeric;
    std::vector<std::string> others;
    // The text is read as a number before it is moved into one of the two lists; after the move it
    // must not be used.
    for (auto& size : sizes) {
        if (auto value = number_of(size))
            numeric.emplace_back(*value, std::move(size));
        else
            others.push_back(std::move(size));
    }
    // Only the number is compared, and the sort is stable: a current "12.0" was appended last, so
    // it stays behind "12", while "11.5" moves between "11" and "12".
    std::ranges::stable_sort(numeric, {}, &std::pair<double, std::string>::first);
    std::vector<std::string> ordered;
    for (auto& [value, text] : numeric) ordered.push_back(std::move(text));
    std::ranges::move(others, std::back_inserter(ordered));
    return ordered;
}

FontNameField::FontNameField(PanelContext& pane, std::string id, QWidget* parent)
    : QWidget(parent),
      pane_(pane),
      combobox_(new vorn_widgets::forms::Combobox(id, new vorn_widgets::forms::text::TextInput(), this)) {
    // The id is read again here, so it must not be moved into the combobox above.
    vorn_qt::ids::set_id(combobox_->text_input(), id + "-input");
    flush_row(this)->addWidget(combobox_);
    connect(combobox_, &vorn_widgets::forms::Combobox::changed, this,
            [this](const SelectOption& picked) { pane_.run("format.font", {picked.value.toStdString()}); });
    refresh();
}

void FontNameField::refresh() {
    // A copy, because the current font may be appended below and the pane's own list must not
    // grow.
    std::vector<std::string> fonts = pane_.fonts();
    const CommandState state = pane_.state(".uno:CharFontName");
    // The font under the cursor shows even when it is not installed here (a document's own font, one the
    // list was read without): it is listed after the installed ones.
    if (state_kind(state) == StateKind::Value && !state->empty() &&
        std::ranges::find(fonts, *state) == fonts.end())
        fonts.push_back(*state);
    combobox_->set_options(options_of(fonts));
    const bool mixed = state_kind(state) == StateKind::Mixed;
    // The empty text takes away a "Mixed" left by an earlier refresh.
    combobox_->text_input()->set_placeholder(mixed ? office_text("office.props.mixed").toStdString() : "");
    combobox_->set_value(state_kind(state) == StateKind::Value ? std::optional(QString::fromStdString(*state))
                                                               : std::nullopt);
}

FontSizeField::FontSizeField(PanelContext& pane, std::string id, QWidget* parent)
    : QWidget(parent), pane_(pane) {
    // The select takes options when it is made, so the state is read here once before refresh
    // reads it again.
    const CommandState state = pane_.state(".uno:FontHeight");
    select_ = new vorn_widgets::forms::Select(id, options_of(sort_sizes(state)), this);
    flush_row(this)->addWidget(select_);
    connect(select_, &vorn_widgets::forms::Select::changed, this,
            [this](const SelectOption& picked) { pane_.run("format.size", {picked.value.toStdString()}); });
    refresh();
}

void FontSizeField::refresh() {
    const CommandState state = pane_.state(".uno:FontHeight");
    const StateKind kind = state_kind(state);
    select_->set_options(options_of(sort_sizes(state)));
    select_->set_placeholder(kind == StateKind::Mixed ? std::optional(office_text("office.props.mixed"))
                                                      : std::nullopt);
    select_->set_value(kind == StateKind::Value ? std::optional(QString::fromStdString(*state))
                                                : std::nullopt);
}

}  // namespace vorn_office::panel
