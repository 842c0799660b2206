#pragma once
// The find-and-replace bar: a query field, match case / whole word / regular expression toggles, a match
// counter, previous and next, close and, while the host gives a replacement field, a second row with
// Replace and Replace all. The bar searches nothing: the host owns the two text inputs, runs the search and
// passes the options, the match count and the current match back; every choice of the user goes to the
// host's callbacks, and the bar shows whatever the host sets next.
//
//     auto* bar = new FindWidget("doc-find", query, std::nullopt, 0, overlay);
//     bar->set_on_navigate([this](bool forward) { step(forward); });
//     bar->set_on_close([this] { hide_find(); });
//     ...after searching: bar->set_counter(current, total);
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-widgets/primitives/panel.hpp"

namespace vorn_widgets::buttons {
class Button;
class IconButton;
class ToggleButton;
}  // namespace vorn_widgets::buttons
namespace vorn_widgets::forms {
class Input;
namespace text {
class TextInput;
}
}  // namespace vorn_widgets::forms

namespace vorn_widgets::editor::find {

struct FindOptions {
    bool case_ = false;  // match case
    bool word = false;   // whole words only
    bool regex = false;  // the query is a regular expression
    bool operator==(const FindOptions&) const = default;
    // "FindOptions { case: true, word: false, regex: false }"
    std::string debug() const;
};

class FindWidget : public primitives::Panel {
    Q_OBJECT
  public:
    // Counter form, no replacement field, all options off, no callbacks. The bar holds `query` (the host
    // keeps its handle and reads its text). A current match not below `total` is logged and dropped.
    FindWidget(std::string_view id, forms::text::TextInput* query, std::optional<std::size_t> current,
               std::size_t total, QWidget* parent = nullptr);

    // The counter form again, with the same check as the constructor.
    void set_counter(std::optional<std::size_t> current, std::size_t total);
    // A note in place of the counter; navigation and replacing are off while it stands.
    void set_note(QString note);
    // Shows the replace row over `replacement`, or hides it (nullptr; the host then drops its input).
    void set_replacement(forms::text::TextInput* replacement);
    void set_options(FindOptions options);

    void set_on_options(std::function<void(FindOptions)> f);
    void set_on_navigate(std::function<void(bool forward)> f);
    void set_on_replace(std::function<void(bool all)> f);
    void set_on_fold(std::function<void(bool open)> f);
    void set_on_close(std::function<void()> f);

    // What the counter box shows, and the token of its colour ("danger" or "fg_muted").
    QString status_text() const;
    const char* status_color() const;
    // Previous, next, Replace and Replace all are enabled: the counter form with at least one match.
    bool can_navigate() const;

    static constexpr int bar_width = 440;  // 27.5 rem

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void refresh();
    forms::text::TextInput* query_;
    forms::text::TextInput* replacement_ = nullptr;
    std::optional<QString> note_;
    std::optional<std::size_t> current_;
    std::size_t total_ = 0;
    FindOptions options_;
    std::function<void(FindOptions)> on_options_;
    std::function<void(bool)> on_navigate_;
    std::function<void(bool)> on_replace_;
    std::function<void(bool)> on_fold_;
    std::function<void()> on_close_;

    buttons::IconButton* fold_;
    forms::Input* query_box_;
    buttons::ToggleButton* case_toggle_;
    buttons::ToggleButton* word_toggle_;
    buttons::ToggleButton* regex_toggle_;
    QWidget* counter_;
    buttons::IconButton* previous_;
    buttons::IconButton* next_;
    buttons::IconButton* close_;
    QWidget* replace_row_;
    forms::Input* replacement_box_ = nullptr;
    buttons::Button* replace_;
    buttons::Button* replace_all_;
};

}  // namespace vorn_widgets::editor::find
