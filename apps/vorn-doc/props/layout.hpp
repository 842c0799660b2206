#pragma once
// The properties pane's frame: which sections the selection calls for, the grid "doc-props" inside the
// scroll area "doc-props-scroll", and the new-style dialog "doc-style-new" that the style section opens.
//
//   auto* pane = new PropsPane(docs);   // holds the `Props` model for the window's life
//   pane->bind(tab);                    // the active tab, or none
//   pane->render();                     // at every change of the pane or its view
//
// A control that is done hands the keyboard back to the page, as a menu choice does: a document command
// run from a button, a toggle or a list, and Enter or Escape in one of the pane's fields. Typing into a
// field goes on there while a command of another control runs.
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/props/props.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"

namespace vorn_widgets::data_display::records {
class PropertyGrid;
}
namespace vorn_widgets::forms::text {
class TextInput;
}

namespace vorn_doc::props {

enum class Section : std::uint8_t { Table, Text, Paragraph, Style, Page, Image };

// A graphic selection shows the image section alone; otherwise a table (".uno:DeleteTable" exactly
// "enabled") puts its section first, then text, paragraph, style and page, with or without a view.
std::vector<Section> chosen_sections(bool bound, bool graphic_selected,
                                     const std::optional<std::string>& delete_table);

// Why a typed style name cannot be created, as an i18n key: blanks only ("doc.style.empty"), or a name the
// family already has, compared exactly after trimming ("doc.style.taken"); none when it can.
std::optional<std::string_view> new_style_refusal(std::string_view typed,
                                                  const std::vector<std::string>& taken);
// The family's existing names: character styles for "1", paragraph styles otherwise.
const std::vector<std::string>& family_styles(const Props& props, std::string_view family);
// The dialog shows while a family is chosen and the pane has a view to create the style in.
bool new_style_dialog_shown(const Props& props);
// Creates the trimmed name in the family ("1" or "2"); the dialog closes and the lists are read again after
// the engine made it.
void submit_new_style(Props& props, const std::string& family, std::string_view typed);

class PropsPane : public QWidget {
  public:
    explicit PropsPane(docs::Docs& docs, QWidget* parent = nullptr);

    Props& props() { return props_; }
    // Follows the tab's view; none unbinds (every control neutral, every action does nothing).
    void bind(vorn_office::DocumentTab* tab);
    // Brings the grid and the dialog up to the model and the bound view's states.
    void render();

    const std::vector<Section>& shown_sections() const { return shown_; }
    vorn_widgets::overlays::PromptDialog* style_dialog() const { return dialog_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Once the event that finished a control is over, the bound view takes the keyboard if it is still in
    // the pane (or nowhere); `field_done`: also from one of the pane's text fields.
    void keyboard_home_later(bool field_done);
    void keyboard_home(bool field_done);
    // Gives a pane control an Escape or Enter first, then the keyboard to the page before the next key is
    // delivered: keys typed right after land in the page, never in the control.
    bool finish_with_key(QWidget* control, QKeyEvent* key);
    void build_sections();
    void render_dialog();
    bool graphic_selected() const;

    docs::Docs& docs_;
    Props props_;
    // Set while finish_with_key hands a key to its control; whether the page takes the keyboard after it.
    bool finishing_ = false;
    bool home_after_key_ = false;
    QPointer<vorn_lok::view::LokView> view_;
    vorn_widgets::data_display::records::PropertyGrid* grid_;
    std::vector<Section> shown_;
    QString built_language_;
    std::vector<std::function<void()>> refreshers_;
    QPointer<vorn_widgets::forms::text::TextInput> style_name_;
    QPointer<vorn_widgets::overlays::PromptDialog> dialog_;
    bool rendering_ = false;
    QTimer* render_soon_ = nullptr;
};

}  // namespace vorn_doc::props
