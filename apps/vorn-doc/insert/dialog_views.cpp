/*
 * Builds the widget for whichever dialog `docs.dialog` holds, with `insert_dialog_view` choosing
 * the maker by the slot's tag. The slot is the shared state: the makers take their starting values
 * or text inputs from it, and the count and select handlers write changes back and call `notify`.
 * Handlers hold `Docs` through a `QPointer`, and the table and reference ones look the slot up
 * again, since a widget can outlast the dialog it was made for. In the link and reference dialogs
 * the submit must run before the close, which empties the slot it reads.
 */
#include "vorn-doc/insert/dialog_views.hpp"

#include <QPointer>

#include <array>
#include <utility>

#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-doc/insert/insert_dialogs.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"

namespace vorn_doc::insert {

using docs::Docs;
using vorn_ui::i18n::i18n_text;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::ButtonVariant;
using vorn_widgets::forms::SelectOption;
using vorn_widgets::forms::text::TextInput;
using vorn_widgets::overlays::Dialog;
namespace forms = vorn_widgets::forms;

namespace {

// The show-as values in the order offered, with their label keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kShowAs = {{
    {"2", "doc.reference.text"},
    {"0", "doc.reference.page"},
    {"1", "doc.reference.chapter"},
    {"3", "doc.reference.direction"},
}};

// The kit dialog's close and cancel: empties the slot while it still holds this widget's kind of dialog.
Dialog::Close closer(Docs& docs, std::uint8_t tag) {
    // The tag is fixed when the widget is built. If a submit has already emptied the slot, or a
    // dialog of another kind has taken it, the tags differ and this does nothing.
    return [weak = QPointer<Docs>(&docs), tag] {
        if (weak && docs::dialog_tag(weak->dialog) == tag) close_doc_dialog(*weak);
    };
}

// Read while the maker runs, so the closer remembers the kind its widget was built for, not the
// kind present at closing.
std::uint8_t tag_of(const Docs& docs) { return docs::dialog_tag(docs.dialog); }

// The button is made without a parent; the footer callbacks return it to the dialog that asked for
// it.
Button* footer_button(std::string_view id, const QString& label, ButtonVariant variant) {
    auto* button = new Button(id, label);
    button->set_variant(variant);
    button->set_size(vorn_widgets::buttons::Size::Medium);
    return button;
}

// Labelled rows, one control each: the label beside its control, the control under it in a narrow dialog.
QWidget* form(std::initializer_list<std::pair<std::string_view, QWidget*>> rows) {
    namespace records = vorn_widgets::data_display::records;
    std::vector<records::DescriptionEntry> entries;
    // Keys are translated here, once, so rows keep the order and the language they had when the
    // dialog was built.
    for (const auto& [key, control] : rows) entries.emplace_back(i18n_text(key), control);
    auto* list = new records::DescriptionList();
    list->set_entries(std::move(entries));
    return list;
}

void add_cancel(Dialog* dialog, std::string_view id) {
    // The id is copied into a string because the callback may run after the view passed in has
    // gone.
    dialog->add_footer([id = std::string(id)](Dialog::Close close) {
        auto* cancel = footer_button(id, i18n_text("office.cancel"), ButtonVariant::Ghost);
        QObject::connect(cancel, &Button::clicked, cancel, [close] { close(); });
        return cancel;
    });
}

// A whole-number field from 1 to `max` whose input goes straight into the slot's table; `columns`
// picks which of the two counts it writes. Typing 5 in the columns field stores 5, renders, then
// sets the field to 5. Input that arrives when the slot no longer holds a table is dropped.
forms::NumberInput* count_field(Docs& docs, std::string_view id, double value, double max, bool columns) {
    auto* field = new forms::NumberInput(id, value);
    field->set_range(1, max);
    field->set_step(1);
    field->set_precision(0);
    field->set_on_input([weak = QPointer<Docs>(&docs), field, columns](double v) {
        if (!weak) return;
        auto* table = std::get_if<docs::dialog::Table>(&weak->dialog);
        if (!table) return;
        (columns ? table->columns : table->rows) = v;
        // Passing the value back may replace this handler, so nothing of it is used afterwards.
        QPointer<Docs> docs = weak;
        // The captured `field` is stored inside the handler itself, so a copy on the stack is what
        // stays valid if the handler is replaced.
        auto* shown = field;
        docs->notify();
        shown->set_value(v);
    });
    return field;
}

}  // namespace

// Returns null without building anything unless the slot holds a table. The fields start from the
// slot's counts, so a rebuilt dialog shows the numbers entered before.
QWidget* table_dialog(Docs& docs, QWidget* from) {
    const auto* table = std::get_if<docs::dialog::Table>(&docs.dialog);
    if (!table) return nullptr;
    auto* dialog =
        new Dialog("doc-insert-table", i18n_text("doc.insert.table_title"), closer(docs, tag_of(docs)), from);
    auto* columns = count_field(docs, "doc-table-columns", table->columns, 99, true);
    auto* rows = count_field(docs, "doc-table-rows", table->rows, 999, false);
    dialog->add_child(form({{"doc.insert.columns", columns}, {"doc.insert.rows", rows}}));
    add_cancel(dialog, "doc-insert-table-cancel");
    // Insert and Enter both insert the counts the slot holds.
    auto go_with = [weak = QPointer<Docs>(&docs)](Dialog::Close close) {
        // The outer lambda receives the dialog's close and returns the action to run, which lets
        // the button and the Enter key share one path.
        return [weak, close] {
            if (!weak) return;
            const auto* shown = std::get_if<docs::dialog::Table>(&weak->dialog);
            // With another dialog, or none, in the slot there are no counts to insert, so the
            // widget only closes.
            if (!shown) return close();
            // Both counts are copied before `close()`, which empties the slot and leaves `shown`
            // pointing at a table that no longer exists.
            const double columns = shown->columns, rows = shown->rows;
            close();
            actions::insert_table(*weak, columns, rows);
        };
    };
    dialog->add_footer([go_with](Dialog::Close close) {
        auto* go =
            footer_button("doc-insert-table-go", i18n_text("doc.insert.insert"), ButtonVariant::Primary);
        QObject::connect(go, &Button::clicked, go, go_with(close));
        return go;
    });
    // The columns take the keys first, their number selected so that typing replaces it.
    TextInput* first = columns->text_input();
    // The selection runs from 0 to the text's length, so with "2" in the field, typing 4 gives 4
    // and not 24.
    first->select_range(0, first->text().size());
    dialog->set_focus_first(first);
    dialog->set_on_enter(go_with);
    dialog->open();
    return dialog;
}

// This dialog has no values of its own to read, so the kind of the slot is the whole precondition.
QWidget* section_dialog(Docs& docs, QWidget* from) {
    if (!std::holds_alternative<docs::dialog::Section>(docs.dialog)) return nullptr;
    auto* dialog = new vorn_widgets::overlays::ConfirmDialog(
        "doc-insert-section", i18n_text("doc.section.title"), i18n_text("doc.section.detail"),
        closer(docs, tag_of(docs)), from);
    dialog->set_confirm_label(i18n_text("doc.insert.insert"));
    // `insert_section_break` empties the slot itself before it starts its work, so nothing has to
    // be closed here.
    dialog->set_on_confirm([weak = QPointer<Docs>(&docs)] {
        if (weak) insert_section_break(*weak);
    });
    dialog->open();
    return dialog;
}

// Shows the text input that the slot holds instead of making one, so a prefill set by the opener
// appears as it is. Returns null when the slot holds no ask or its input is gone.
QWidget* ask_dialog(Docs& docs, QWidget* from) {
    auto* ask = std::get_if<docs::dialog::Ask>(&docs.dialog);
    if (!ask || !ask->input.get()) return nullptr;
    const AskTexts texts = ask_texts(ask->kind);
    auto* dialog = new vorn_widgets::overlays::PromptDialog(
        "doc-ask", i18n_text(texts.title), ask->input.get(), closer(docs, tag_of(docs)), from);
    dialog->set_detail(i18n_text(texts.label));
    dialog->set_submit_label(i18n_text(texts.confirm));
    // The kind is captured by value because `ask` points into the slot, which may be emptied while
    // the widget still exists. `ask_reason` gives a key, translated here; no reason means the text
    // is accepted.
    dialog->set_validator([kind = ask->kind](const QString& text) -> std::optional<QString> {
        if (auto reason = ask_reason(kind, text.toStdString())) return i18n_text(*reason);
        return std::nullopt;
    });
    // The validator and the submit both trim, so " Intro " is checked and inserted as "Intro".
    dialog->set_on_submit([weak = QPointer<Docs>(&docs), kind = ask->kind](const QString& text) {
        if (weak) submit_ask_dialog(*weak, kind, text.toStdString());
    });
    dialog->open();
    return dialog;
}

// Both inputs belong to the slot's link, and `submit_link_dialog` later reads their text from
// there. If either is gone, no dialog is built.
QWidget* link_dialog(Docs& docs, QWidget* from) {
    auto* link = std::get_if<docs::dialog::Link>(&docs.dialog);
    if (!link || !link->text.get() || !link->address.get()) return nullptr;
    auto* dialog =
        new Dialog("doc-insert-link", i18n_text("doc.link.title"), closer(docs, tag_of(docs)), from);
    TextInput* address = link->address.get();
    dialog->add_child(form({{"doc.link.text", new forms::Input(link->text.get())},
                            {"doc.link.url", new forms::Input(address)}}));
    dialog->set_focus_first(link->text.get());
    add_cancel(dialog, "office-dialog-cancel");
    dialog->add_footer([weak = QPointer<Docs>(&docs), address](Dialog::Close close) {
        auto* go =
            footer_button("doc-insert-link-go", i18n_text("doc.insert.insert"), ButtonVariant::Primary);
        // The trimmed text decides, so an address of spaces alone keeps Insert disabled.
        auto refresh = [go, address] { go->set_disabled(trimmed(address->text()).empty()); };
        // Run once by hand, because the signal reports later input only and the button has to
        // start in the right state.
        refresh();
        // With `go` as the context object, the connection ends when the button is destroyed and
        // `refresh` can't run on a dead one.
        QObject::connect(address, &TextInput::input_event, go, refresh);
        QObject::connect(go, &Button::clicked, go, [weak, close] {
            if (!weak) return;
            // The submit comes first because it takes the link out of the slot. Closing first
            // would empty the slot, and the submit would find no link and insert nothing.
            submit_link_dialog(*weak);
            close();
        });
        return go;
    });
    dialog->open();
    return dialog;
}

// Both selects are filled from the slot's reference and write each choice back to it, so the
// submit needs nothing from the widgets.
QWidget* reference_dialog(Docs& docs, QWidget* from) {
    const auto* reference = std::get_if<docs::dialog::Reference>(&docs.dialog);
    if (!reference) return nullptr;
    auto* dialog = new Dialog("doc-insert-reference", i18n_text("doc.reference.title"),
                              closer(docs, tag_of(docs)), from);
    std::vector<SelectOption> targets;
    for (const auto& name : reference->targets) {
        const QString text = QString::fromStdString(name);
        // The bookmark name serves as both value and label, so the chosen value can be stored as
        // the target unchanged.
        targets.push_back(SelectOption{text, text});
    }
    std::vector<SelectOption> shows;
    for (const auto& [value, key] : kShowAs)
        shows.push_back(SelectOption{QString::fromUtf8(value.data(), value.size()), i18n_text(key)});
    auto* mark = new forms::Select("doc-reference-mark", std::move(targets));
    mark->set_value(QString::fromStdString(reference->selected));
    auto* show = new forms::Select("doc-reference-show", std::move(shows));
    show->set_value(QString::fromStdString(reference->show_as));
    QPointer<Docs> weak(&docs);
    QObject::connect(mark, &forms::Select::changed, mark, [weak, mark](const SelectOption& option) {
        // Looked up at each change, since the `reference` pointer used for building may be stale
        // by then. A null `held` covers both a destroyed `Docs` and another dialog in the slot.
        auto* held = weak ? std::get_if<docs::dialog::Reference>(&weak->dialog) : nullptr;
        if (!held) return;
        held->selected = option.value.toStdString();
        mark->set_value(option.value);
        weak->notify();
    });
    QObject::connect(show, &forms::Select::changed, show, [weak, show](const SelectOption& option) {
        auto* held = weak ? std::get_if<docs::dialog::Reference>(&weak->dialog) : nullptr;
        const std::string value = option.value.toStdString();
        // Only a single character from '0' to '3' is stored: "2" passes, while "" and "13" fail
        // the length test and "7" the range test. The length is tested before `value[0]` is read.
        if (!held || value.size() != 1 || value[0] < '0' || value[0] > '3') return;
        held->show_as = value;
        show->set_value(option.value);
        weak->notify();
    });
    dialog->add_child(form({{"doc.reference.target", mark}, {"doc.reference.show", show}}));
    add_cancel(dialog, "office-dialog-cancel");
    dialog->add_footer([weak](Dialog::Close close) {
        auto* go =
            footer_button("doc-insert-reference-go", i18n_text("doc.insert.insert"), ButtonVariant::Primary);
        QObject::connect(go, &Button::clicked, go, [weak, close] {
            if (!weak) return;
            // As with the link, the submit takes the reference out of the slot before the close
            // can empty it.
            submit_reference_dialog(*weak);
            close();
        });
        return go;
    });
    dialog->open();
    return dialog;
}

// The case numbers have to match the values of `dialog_tag`. A maker called for the wrong kind
// finds its own type missing from the slot and returns null, so a mismatch shows no dialog.
QWidget* insert_dialog_view(Docs& docs, QWidget* from) {
    switch (docs::dialog_tag(docs.dialog)) {
        case 1:
            return table_dialog(docs, from);
        case 2:
            return section_dialog(docs, from);
        case 3:
            return ask_dialog(docs, from);
        case 4:
            return link_dialog(docs, from);
        case 5:
            return reference_dialog(docs, from);
        default:
            return nullptr;
    }
}

}  // namespace vorn_doc::insert
