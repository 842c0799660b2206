/*
 * Runs the insert commands that need an engine answer before their dialog can open. A command
 * starts a read for the active tab, the job's callback passes the answer to receive_dialog_read,
 * and an answer that still applies goes on to open_from_answer, which parses it and opens the
 * dialog. The reads share one generation counter on Docs, so starting any of them makes the
 * earlier ones lapse, whichever dialog they were for.
 */
#include "vorn-doc/refs/dialog_reads.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "vorn-doc/insert/engine_gaps.hpp"
#include "vorn-doc/insert/insert_dialogs.hpp"
#include "vorn-doc/jobs/engine_jobs.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace vorn_doc::refs {

namespace log = vorn_platform::logging;
using docs::Docs;

namespace {

void warn(Docs& docs, std::string_view key) {
    vorn_office::show_office_toast(docs, vorn_ui::i18n::i18n_text(key), vorn_office::ToastKind::Warning);
}

void start_read(Docs& docs, DialogRead read, std::string query) {
    const vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab) return warn(docs, "command.blocked.no_document");
    // Counted up before the job starts: if reads 4 and 5 are both under way, the answer to 4 finds
    // the counter at 5 and is dropped.
    const std::uint64_t generation = ++docs.read_generation();
    const std::uint64_t tab_id = tab->id;
    vorn_office::spawn_tab_job(
        docs, tab_id, jobs::command_values_job(std::move(query)),
        [read, generation, tab_id](vorn_office::OfficeHost& host, vorn::Result<std::string> answer) {
            // Only plain values are captured, and Docs is taken from the host at delivery; a host
            // of another type drops the answer.
            if (auto* docs = qobject_cast<Docs*>(&host))
                receive_dialog_read(*docs, read, generation, tab_id, answer);
        });
}

void open_from_answer(Docs& docs, DialogRead read, const std::string& answer) {
    if (read == DialogRead::Formula) {
        // There are two levels here: the outer result fails when the answer can't be parsed, while
        // an empty inner optional means no formula was found and opens the dialog with empty text.
        auto formula = vorn_lok::review::read_formula(answer);
        if (!formula) return vorn_office::show_engine_error_toast(docs, formula.error().message);
        return insert::open_ask_dialog(docs, docs::AskFormula{formula->has_value()}, formula->value_or(""));
    }
    auto bookmarks = vorn_lok::review::read_bookmarks(answer);
    if (!bookmarks) return vorn_office::show_engine_error_toast(docs, bookmarks.error().message);
    std::vector<std::string> names;
    names.reserve(bookmarks->size());
    for (auto& bookmark : *bookmarks) names.push_back(std::move(bookmark.name));
    if (read == DialogRead::Bookmark)
        return insert::open_ask_dialog(docs, docs::AskBookmark{std::move(names)}, "");
    // No bookmarks is fine for the bookmark dialog, which has just returned, but leaves a
    // cross-reference nothing to point at.
    if (names.empty()) return warn(docs, "doc.reference.none");
    insert::open_reference_dialog(docs, std::move(names));
}

}  // namespace

void insert_formula(Docs& docs) {
    // start_read checks this too, but here it must come before the gap check so that a missing
    // document is the warning shown.
    if (!vorn_office::active_tab(docs.office())) return warn(docs, "command.blocked.no_document");
    if (auto gap = insert::engine_gap("formula.insert")) return warn(docs, *gap);
    start_read(docs, DialogRead::Formula, ".uno:Formula");
}

void insert_bookmark(Docs& docs) { start_read(docs, DialogRead::Bookmark, ".uno:Bookmarks"); }

void insert_reference(Docs& docs) { start_read(docs, DialogRead::Reference, ".uno:Bookmarks"); }

void receive_dialog_read(Docs& docs, DialogRead read, std::uint64_t generation, std::uint64_t tab_id,
                         const vorn::Result<std::string>& answer) {
    if (!insert::tab_still_active(docs, tab_id)) return;
    const bool dialog_open = docs::dialog_tag(docs.dialog) != docs::kNoDialog;
    const bool prompt_open = docs.office().dialog.index() != 0;
    // Tested before the error below, so a failed read that has lapsed shows no toast.
    if (docs.read_generation() != generation || dialog_open || prompt_open) {
        log::info("vorn_doc::refs", "doc: a dialog read for tab {} lapsed", tab_id);
        return;
    }
    if (!answer) return vorn_office::show_engine_error_toast(docs, answer.error().message);
    open_from_answer(docs, read, *answer);
}

}  // namespace vorn_doc::refs
