#include "vorn-doc/templates/template_picker.hpp"

#include <QPointer>

#include <memory>
#include <vector>

#include "vorn-doc/templates/template_choice.hpp"
#include "vorn-doc/templates/templates.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/documents/templates/picker.hpp"
#include "vorn-widgets/overlays/dialog.hpp"

namespace vorn_doc::templates {

namespace {

namespace kit = vorn_widgets::documents::templates;
using vorn_ui::i18n::i18n_text;
using vorn_widgets::buttons::Button;
using vorn_widgets::overlays::Dialog;

kit::Templates picker_templates() {
    auto list = std::make_shared<std::vector<kit::Template>>();
    for (const TemplateEntry& entry : template_entries())
        list->push_back({QString::fromStdString(entry.title), QString::fromStdString(entry.icon),
                         QString::fromStdString(entry.category), QString::fromStdString(entry.description),
                         QString::fromStdString(entry.preview)});
    return list;
}

// Empties the slot while it still holds the picker, so a dialog opened meanwhile stays.
void close_picker(docs::Docs& docs) {
    if (!std::holds_alternative<docs::dialog::Templates>(docs.dialog)) return;
    docs.dialog = docs::dialog::None{};
    docs.notify();
}

}  // namespace

QWidget* template_picker(docs::Docs& docs, QWidget* from) {
    if (!std::holds_alternative<docs::dialog::Templates>(docs.dialog)) return nullptr;
    QPointer<docs::Docs> weak(&docs);
    auto* dialog = new Dialog(
        "doc-new", i18n_text("doc.new.title"),
        [weak] {
            if (weak) close_picker(*weak);
        },
        from);
    // The list beside the preview needs more room than a message dialog's panel.
    dialog->set_full_window(true);
    auto* picker = new kit::TemplatePicker("doc-templates", picker_templates());
    // The dialog closes as by Escape (its log line, the focus handed back), then the choice runs.
    picker->on_use([weak, shown = QPointer<Dialog>(dialog)](std::size_t index) {
        if (!weak || !shown || !std::holds_alternative<docs::dialog::Templates>(weak->dialog)) return;
        shown->close_dialog();
        if (weak) apply_template_choice(*weak, static_cast<int>(index));
    });
    dialog->add_child(picker);
    dialog->add_footer([weak](Dialog::Close close) {
        auto* button = new Button("doc-new-file", i18n_text("doc.new.from_file"));
        button->set_variant(vorn_widgets::buttons::ButtonVariant::Secondary);
        QObject::connect(button, &Button::clicked, button, [weak, close] {
            close();
            if (weak) vorn_office::close::ask_for_path(*weak, false, vorn_office::close::finish_copy_panel);
        });
        return button;
    });
    dialog->open();
    // The keys go to the list first: arrows choose, Enter makes the document.
    picker->list()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

}  // namespace vorn_doc::templates
