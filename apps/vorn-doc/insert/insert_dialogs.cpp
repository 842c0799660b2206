/*
 * Carries an insert from request to command by way of `docs.dialog`. An opener fills the slot and
 * calls `notify`, which lets the window draw the dialog; a submit takes the values out, empties
 * the slot and then runs the command, with a `notify` to render the result. A caption first needs
 * a category from the selection, and a section break needs a style name that depends on a
 * background read, so its commands run in the job's callback, after a check that the same tab is
 * still active.
 */
#include "vorn-doc/insert/insert_dialogs.hpp"

#include <QObject>
#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-doc/insert/caption_field.hpp"
#include "vorn-doc/insert/engine_gaps.hpp"
#include "vorn-doc/jobs/engine_jobs.hpp"
#include "vorn-doc/props/props_pane.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/command_gate.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_doc::insert {

namespace log = vorn_platform::logging;
using docs::Docs;
using vorn_ui::i18n::i18n_text;
using vorn_widgets::forms::text::TextInput;
using vorn_widgets::forms::text::TextInputEvent;

namespace {

constexpr std::string_view kTarget = "vorn_doc::insert";

// Returns nothing, so callers can write `return warn(...)` to show the reason and leave in one
// step.
void warn(Docs& docs, std::string_view key) {
    vorn_office::show_office_toast(docs, i18n_text(key), vorn_office::ToastKind::Warning);
}

docs::dialog::Input new_input(std::string_view text) {
    auto* input = new TextInput();
    input->set_text(text);
    // Start and end are equal, which selects nothing and only places the cursor: for "Intro" both
    // are 5.
    input->select_range(text.size(), text.size());
    return docs::dialog::Input(input);
}

// Takes the slot's dialog out when it is of kind T, leaving the slot empty either way.
template <class T>
std::optional<T> take_dialog(Docs& docs) {
    // The dialog is moved out so that its inputs can still be read after the slot is emptied. A
    // dialog of another kind is dropped and the result is empty. Nothing is rendered here; callers
    // have to call `notify`.
    std::optional<T> taken;
    if (auto* held = std::get_if<T>(&docs.dialog)) taken = std::move(*held);
    docs.dialog = docs::dialog::None{};
    return taken;
}

}  // namespace

std::string trimmed(std::string_view text) {
    // The length is passed along because a `string_view` need not end in a null byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

// Replacing one table dialog with another would leave the tag unchanged, and a window that
// compares tags would see no difference; the empty step in between makes the tag change twice.
void open_doc_dialog(Docs& docs, docs::DocDialog dialog) {
    // Emptied and drawn once first, so the window makes the new dialog's widget instead of keeping the old.
    if (docs::dialog_tag(docs.dialog) != docs::kNoDialog) {
        docs.dialog = docs::dialog::None{};
        docs.notify();
    }
    docs.dialog = std::move(dialog);
    docs.notify();
}

void open_table_dialog(Docs& docs) { open_doc_dialog(docs, docs::dialog::Table{}); }

void open_section_dialog(Docs& docs) { open_doc_dialog(docs, docs::dialog::Section{}); }

void open_ask_dialog(Docs& docs, docs::AskKind kind, std::string_view prefill) {
    open_doc_dialog(docs, docs::dialog::Ask{std::move(kind), new_input(prefill)});
}

void open_link_dialog(Docs& docs) {
    docs::dialog::Link link{new_input(""), new_input("")};
    // The connection belongs to the input object, so it can be made before the link is moved into
    // the slot. `docs` is the context object, which ends the connection when it is destroyed.
    QObject::connect(link.address.get(), &TextInput::input_event, &docs,
                     [weak = QPointer<Docs>(&docs)](TextInputEvent) {
                         if (weak) weak->notify();
                     });
    open_doc_dialog(docs, std::move(link));
}

void open_reference_dialog(Docs& docs, std::vector<std::string> targets) {
    docs::dialog::Reference reference;
    // The first name is copied before the next line moves the list away. With no targets,
    // `selected` keeps its default.
    if (!targets.empty()) reference.selected = targets.front();
    reference.targets = std::move(targets);
    open_doc_dialog(docs, std::move(reference));
}

// Decides the category now, from the selection, and stores it in the ask, so the submit doesn't
// depend on what is selected later. The graphic is tested first: a selected image inside a table
// gets "Figure".
void insert_caption(Docs& docs) {
    vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab || !tab->view) return warn(docs, "command.blocked.no_document");
    std::string category;
    if (tab->view->graphic_selection) {
        category = "Figure";
    } else if (const std::string* in_table = tab->view->command_state(".uno:DeleteTable");
               in_table && *in_table == "enabled") {
        category = "Table";
    } else {
        return warn(docs, "doc.caption.none");
    }
    open_ask_dialog(docs, docs::AskCaption{std::move(category)}, "");
}

void insert_contents(Docs& docs) {
    // The reason is shown only when a tab is active; without one the call goes on to the command
    // runner.
    if (auto gap = engine_gap("index.insert"); gap && vorn_office::active_tab(docs.office()))
        return warn(docs, *gap);
    const std::string args[] = {i18n_text("doc.contents.title").toStdString()};
    actions::run_doc_command(docs, "index.insert", args);
}

// Bookmarks are checked against the names in `taken`, by exact comparison after trimming: with
// "Intro" taken, " Intro " is refused and "intro" is accepted. The other kinds only refuse empty
// text.
std::optional<std::string_view> ask_reason(const docs::AskKind& kind, std::string_view text) {
    const std::string value = trimmed(text);
    return std::visit(
        [&](const auto& k) -> std::optional<std::string_view> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, docs::AskBookmark>) {
                if (std::find(k.taken.begin(), k.taken.end(), value) != k.taken.end())
                    return "doc.bookmark.taken";
                if (value.empty()) return "doc.bookmark.empty";
                return std::nullopt;
            } else {
                if (!value.empty()) return std::nullopt;
                // Reached only with an empty value. The branches are settled at compile time for
                // each kind, and the last return serves the comment.
                if constexpr (std::is_same_v<K, docs::AskCaption>) return "doc.caption.empty";
                if constexpr (std::is_same_v<K, docs::AskFormula>) return "doc.formula.empty";
                return "doc.comment.empty";
            }
        },
        kind);
}

// Gives keys, not translated text. A formula has two sets, chosen by `editing`, so that changing
// one offers to apply and a new one to insert; the final return serves the comment.
AskTexts ask_texts(const docs::AskKind& kind) {
    return std::visit(
        [](const auto& k) -> AskTexts {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, docs::AskBookmark>)
                return {"doc.bookmark.title", "doc.bookmark.name", "doc.insert.insert"};
            if constexpr (std::is_same_v<K, docs::AskCaption>)
                return {"doc.caption.title", "doc.caption.text", "doc.insert.insert"};
            if constexpr (std::is_same_v<K, docs::AskFormula>)
                return k.editing ? AskTexts{"doc.formula.edit", "doc.formula.text", "doc.formula.apply"}
                                 : AskTexts{"doc.formula.title", "doc.formula.text", "doc.insert.insert"};
            return {"doc.comment.title", "doc.comment.text", "doc.insert.insert"};
        },
        kind);
}

void submit_ask_dialog(Docs& docs, const docs::AskKind& asked, std::string_view text) {
    // The kind and the text may live in the dialog that closes here: both are copied first.
    const docs::AskKind kind = asked;
    const std::string value = trimmed(text);
    // The slot is emptied without a `notify` of its own; the one at the end renders this and the
    // side pane together.
    docs.dialog = docs::dialog::None{};
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, docs::AskBookmark>) {
                const std::string args[] = {value};
                actions::run_doc_command(docs, "bookmark.insert", args);
            } else if constexpr (std::is_same_v<K, docs::AskCaption>) {
                insert_caption_field(docs, k.category, value);
            } else if constexpr (std::is_same_v<K, docs::AskFormula>) {
                const std::string args[] = {value};
                actions::run_doc_command(docs, "formula.insert", args);
            } else {
                // The review pane shows the new comment, and stays even when the command is refused.
                docs.side_pane = docs::SidePane::Review;
                const std::string args[] = {value};
                actions::run_doc_command(docs, "comment.insert", args);
            }
        },
        kind);
    docs.notify();
}

// Text that is empty after trimming is replaced by the address, so the link has something to show:
// "  " with "a.html" sends "a.html" for both arguments. The taken `link` holds the inputs until
// the function returns.
void submit_link_dialog(Docs& docs) {
    auto link = take_dialog<docs::dialog::Link>(docs);
    // `take_dialog` has emptied the slot even when it found no link, so the window still has to be
    // told.
    if (!link) return docs.notify();
    const std::string address = link->address.get() ? trimmed(link->address.get()->text()) : std::string();
    std::string text = link->text.get() ? trimmed(link->text.get()->text()) : std::string();
    if (text.empty()) text = address;
    const std::string args[] = {text, address};
    actions::run_doc_command(docs, "link.insert", args);
    docs.notify();
}

// The argument order is fixed: two constants, then the target, then how it is shown. Both values
// come from the slot, where the selects stored them.
void submit_reference_dialog(Docs& docs) {
    auto reference = take_dialog<docs::dialog::Reference>(docs);
    if (!reference) return docs.notify();
    const std::string args[] = {"13", "2", reference->selected, reference->show_as};
    actions::run_doc_command(docs, "reference.insert", args);
    docs.notify();
}

// Builds the name for n = 2, 3 and so on until one is missing from the list: if the names for 2
// and 3 exist, the one for 4 is returned. The loop ends only if the catalog text includes the
// number, because otherwise every try gives the same name.
std::string free_section_name(std::span<const std::string> page_styles) {
    for (std::uint64_t n = 2;; ++n) {
        const std::string number = std::to_string(n);
        std::string name = i18n_text("doc.section.name", {{"n", number}}).toStdString();
        if (std::find(page_styles.begin(), page_styles.end(), name) == page_styles.end()) return name;
    }
}

// Compares ids, so an answer for a tab that was closed or switched away from is refused, as is one
// that arrives with no active tab.
bool tab_still_active(Docs& docs, std::uint64_t tab_id) {
    const vorn_office::DocumentTab* active = vorn_office::active_tab(docs.office());
    if (active && active->id == tab_id) return true;
    log::info("vorn_office", "{}: tab {} left; its dialog is dropped", docs.app_id(), tab_id);
    return false;
}

// The confirmation is removed and rendered first, so it isn't on screen while the page styles are
// read. The rest happens in the job's callback.
void insert_section_break(Docs& docs) {
    docs.dialog = docs::dialog::None{};
    docs.notify();
    const vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab) return warn(docs, "command.blocked.no_document");
    // Only the id goes into the callback, since the tab may be closed before the job answers and a
    // pointer to it would dangle.
    const std::uint64_t tab_id = tab->id;
    vorn_office::spawn_tab_job(
        docs, tab_id, jobs::page_styles_job(),
        [tab_id](vorn_office::OfficeHost& host, vorn::Result<std::vector<std::string>> styles) {
            auto* docs = qobject_cast<Docs*>(&host);
            // Tested before the result is looked at, so a failed read for a tab the user has left
            // is logged and shows no error toast.
            if (!docs || !tab_still_active(*docs, tab_id)) return;
            if (!styles) return vorn_office::show_engine_error_toast(*docs, styles.error().message);
            const std::string name = free_section_name(*styles);
            log::info(kTarget, "doc: a new section");
            // The style is created before the break, because the second command refers to it by
            // `name`.
            const std::string style_args[] = {name, "8"};
            vorn_office::lok::run_tab_command(*docs, "style.new", style_args);
            const std::string break_args[] = {"3", name};
            vorn_office::lok::run_tab_command(*docs, "page.section", break_args);
            // The page-style list is read again once the view has run both commands.
            props::props_wait_for_queued_input(*docs);
            docs->notify();
        });
}

// Unlike `closer` in the views, this doesn't check the kind: whatever the slot holds is discarded,
// along with its unsaved input.
void close_doc_dialog(Docs& docs) {
    docs.dialog = docs::dialog::None{};
    docs.notify();
}

}  // namespace vorn_doc::insert
