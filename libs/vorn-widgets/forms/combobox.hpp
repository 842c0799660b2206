#pragma once
// `Combobox`: an editable text field with a drop-down list of choices. Typing filters the list (by label or
// detail, ignoring case and surrounding blanks); Up and Down move the highlight, Enter or a press on a row
// picks, Escape closes the list and keeps the typed text. A pick writes the option's label into the field
// and emits `changed`; the owner keeps the value and passes it back:
//
//     auto* font = new Combobox("props-font", input, pane);
//     font->set_options(font_options);
//     font->set_value(current_font);            // none for a mixed selection
//     connect(font, &Combobox::changed, pane, [](const SelectOption& o) { ... });
//
// Leaving the field puts the current choice's label back (or empties it when the value matches no option),
// unless free text is allowed.
#include <QWidget>

#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/option.hpp"
#include "vorn-widgets/forms/options.hpp"

namespace vorn_widgets::forms {

class Input;
namespace text {
class TextInput;
}

// The options whose lower-cased label or detail contains the trimmed, lower-cased text, in list order;
// every option for an empty text.
std::vector<SelectOption> filter_options(const std::vector<SelectOption>& options, const QString& text);

class Combobox : public QWidget {
    Q_OBJECT
  public:
    // Takes `input` as a child of its field.
    Combobox(std::string_view id, text::TextInput* input, QWidget* parent = nullptr);
    ~Combobox() override;

    void set_options(std::vector<SelectOption> options);
    void set_value(std::optional<QString> value);
    // Text that matches no option stays in the field.
    void set_free_text(bool free_text);
    // The field's size step; Small by default, the size of the one box that uses it (the font name).
    void set_size(buttons::Size size);

    text::TextInput* text_input() const { return input_; }
    Input* field() const { return field_; }
    bool open() const { return open_; }
    // The row that Enter picks; an index into `visible()`.
    std::size_t active() const { return active_; }
    const std::vector<SelectOption>& visible() const { return filtered_; }
    // The open list and its popup; null while closed.
    OptionsList* list() const { return list_.list(); }
    Popup* popup() const { return list_.popup(); }
    // Picks the option at `index` of the visible list (a disabled one is not picked).
    void pick(std::size_t index);

  Q_SIGNALS:
    void changed(const SelectOption& option);

  protected:
    void keyPressEvent(QKeyEvent*) override;

  private:
    // Brings the field, the filter and the list in step with the options, the value and the text.
    void refresh();
    void on_blur();
    void move_highlight(std::string_view key);
    const SelectOption* current() const;
    bool focused() const;
    void sync_list(bool rows_changed);

    text::TextInput* input_;
    Input* field_;
    std::vector<SelectOption> options_;
    std::optional<QString> value_;
    bool free_text_ = false;

    // What the field last showed or was given.
    QString text_;
    std::optional<QString> shown_;
    std::optional<std::optional<QString>> last_value_;
    bool chosen_ = false;

    // The list.
    std::vector<SelectOption> filtered_;
    std::size_t highlighted_ = 0;
    std::size_t active_ = 0;
    bool open_ = false;
    bool refreshing_ = false;
    OpenList list_;
};

}  // namespace vorn_widgets::forms
