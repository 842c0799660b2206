/*
 * Builds the print or export dialog from the output settings in the dialog slot of Docs and writes
 * each change of a control back into that slot. The widgets are filled once, while rendering; from
 * then on data runs the other way, from a control's signal through edit_slot, which changes the
 * slot and then notifies. The go button passes only Docs to run_output, so the slot has to be
 * current before it is clicked. Handlers hold Docs through a QPointer and look at the slot again
 * each time, because either may be gone or replaced when a signal arrives.
 */
#include "vorn-doc/output/output_dialog.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "vorn-doc/output/output_flow.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/overlays/dialog.hpp"

namespace vorn_doc::output {

using docs::Docs;
using vorn_ui::i18n::i18n_text;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::ButtonVariant;
using vorn_widgets::overlays::Dialog;
namespace forms = vorn_widgets::forms;

namespace {

// Has to equal what docs::dialog_tag returns for docs::dialog::Output. With another value, closing
// would leave the slot filled and the go button would close a dialog whose run is still waiting.
constexpr std::uint8_t kOutputTag = 6;

// Runs `edit` on the slot's output dialog while the slot still holds one.
template <class Edit>
void edit_slot(const QPointer<Docs>& weak, Edit edit) {
    if (!weak) return;
    // get_if yields null when the slot holds another kind of dialog or none, so a late signal from
    // an old control changes nothing and notifies nobody.
    auto* output = std::get_if<docs::dialog::Output>(&weak->dialog);
    if (!output) return;
    edit(*output);
    // Comes after the edit, so whoever reacts to the notification reads the new value.
    weak->notify();
}

// A stack of controls, one under the other, as one description of the dialog's list.
QVBoxLayout* stack(QWidget* box) {
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

// One half of the page range; `first` selects whether the field edits the start or the end of the
// pair.
forms::NumberInput* page_field(const QPointer<Docs>& weak, std::string_view id, std::uint32_t value,
                               std::uint32_t page_count, bool first) {
    auto* field = new forms::NumberInput(id, value);
    // A page count of 0 would give the inverted range 1..0, so the upper bound is at least 1.
    field->set_range(1, std::max<std::uint32_t>(page_count, 1));
    field->set_step(1);
    field->set_precision(0);
    field->set_on_input([weak, field, page_count, first](double v) {
        // set_value hands the field this handler anew, which ends this closure: its captures are copied
        // out first and set_value comes last.
        const QPointer<Docs> docs = weak;
        auto* const shown = field;
        edit_slot(docs, [&](docs::dialog::Output& output) {
            // With no range stored yet, the half that is not edited comes from the full range:
            // typing 3 into the first field of a 12-page document stores 3 to 12.
            auto pages = output.pdf.pages.value_or(std::pair{1u, page_count});
            (first ? pages.first : pages.second) = page_number(v);
            output.pdf.pages = pages;
        });
        shown->set_value(v);
    });
    return field;
}

// `flag` is a pointer to the member of docs::Pdf to change, which lets both switches share one
// handler.
forms::Switch* marks_switch(const QPointer<Docs>& weak, std::string_view id, std::string_view key, bool on,
                            bool docs::Pdf::*flag) {
    auto* toggle = new forms::Switch(id, on);
    toggle->set_label(i18n_text(key));
    QObject::connect(toggle, &forms::Switch::toggled, toggle, [weak, toggle, flag](bool value) {
        toggle->set_on(value);
        edit_slot(weak, [&](docs::dialog::Output& output) { output.pdf.*flag = value; });
    });
    return toggle;
}

}  // namespace

std::uint32_t page_number(double value) {
    // Has to precede the clamp: every comparison with NaN is false, so clamp would hand NaN on,
    // and converting that to an integer is undefined.
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);  // halves away from zero
    // The clamp happens while the value is still a double, since converting one out of range is
    // undefined. 5e9 becomes 4294967295 and -7 becomes 0.
    return static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 4294967295.0));
}

QWidget* render_output_dialog(Docs& docs, std::uint32_t page_count, QWidget* from) {
    // Points into the slot and is read only during this call; the handlers capture `weak` instead,
    // as the slot may hold something else by then.
    const auto* output = std::get_if<docs::dialog::Output>(&docs.dialog);
    if (!output) return nullptr;
    const bool exporting = output->mode == kExport;
    QPointer<Docs> weak(&docs);
    auto* dialog = new Dialog(
        "doc-output", i18n_text(exporting ? "doc.output.export_title" : "doc.output.print_title"),
        [weak] {
            // The tag check protects a dialog that took the slot over in the meantime: closing
            // this one must not empty the slot then.
            if (weak && docs::dialog_tag(weak->dialog) == kOutputTag) {
                weak->dialog = docs::dialog::None{};
                weak->notify();
            }
        },
        from);

    auto* pages_box = new QWidget();
    auto* pages_column = stack(pages_box);
    auto* choice = new vorn_widgets::buttons::SegmentedControl("doc-output-pages");
    choice->add_segment("all", i18n_text("doc.output.all"));
    choice->add_segment("range", i18n_text("doc.output.range"));
    choice->set_selected(output->all ? "all" : "range");
    pages_column->addWidget(choice);

    auto* range = new QWidget();
    auto* row = new QHBoxLayout(range);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto pages = output->pdf.pages.value_or(std::pair{1u, page_count});
    row->addWidget(page_field(weak, "doc-output-from", pages.first, page_count, true), 1);
    auto* dash = new QLabel(QStringLiteral("–"));
    row->addWidget(dash);
    row->addWidget(page_field(weak, "doc-output-to", pages.second, page_count, false), 1);
    // The fields are only hidden, not removed, so the stored range survives a switch to all pages
    // and back.
    range->setVisible(!output->all);
    pages_column->addWidget(range);
    QObject::connect(choice, &vorn_widgets::buttons::SegmentedControl::changed, choice,
                     [weak, choice, range](const QString& key) {
                         choice->set_selected(key);
                         range->setVisible(key == "range");
                         edit_slot(weak, [&](docs::dialog::Output& o) { o.all = key == "all"; });
                     });

    auto* marks_box = new QWidget();
    auto* marks_column = stack(marks_box);
    marks_column->addWidget(marks_switch(weak, "doc-output-comments", "doc.output.comments",
                                         output->pdf.comments, &docs::Pdf::comments));
    marks_column->addWidget(marks_switch(weak, "doc-output-changes", "doc.output.changes",
                                         output->pdf.changes, &docs::Pdf::changes));

    namespace records = vorn_widgets::data_display::records;
    std::vector<records::DescriptionEntry> entries;
    entries.emplace_back(i18n_text("doc.output.pages"), pages_box);
    entries.emplace_back(i18n_text("doc.output.marks"), marks_box);
    auto* body = new records::DescriptionList();
    body->set_entries(std::move(entries));
    dialog->add_child(body);

    dialog->add_footer([](Dialog::Close close) {
        auto* cancel = new Button("doc-output-cancel", i18n_text("office.cancel"));
        cancel->set_variant(ButtonVariant::Ghost);
        cancel->set_size(vorn_widgets::buttons::Size::Medium);
        // Does not touch the slot itself; closing leads to the callback given to the Dialog above,
        // which empties it.
        QObject::connect(cancel, &Button::clicked, cancel, [close] { close(); });
        return cancel;
    });
    dialog->add_footer([weak, exporting](Dialog::Close close) {
        auto* go =
            new Button("doc-output-go", i18n_text(exporting ? "doc.output.export" : "doc.output.print"));
        go->set_variant(ButtonVariant::Primary);
        go->set_size(vorn_widgets::buttons::Size::Medium);
        QObject::connect(go, &Button::clicked, go, [weak, close] {
            if (!weak) return;
            // May empty or replace the slot, which is why `weak` and the tag are checked again
            // after it.
            run_output(*weak);
            // A run that waits for queued input keeps its dialog in the slot, and so on screen.
            if (weak && docs::dialog_tag(weak->dialog) != kOutputTag) close();
        });
        return go;
    });
    dialog->open();
    return dialog;
}

}  // namespace vorn_doc::output
