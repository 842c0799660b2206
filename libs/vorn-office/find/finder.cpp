/*
 * Runs the office find bar: it turns the bar's events into engine search commands and the view's
 * later reports into a match list, a current match and a stale flag. Commands go out without
 * waiting; outcomes come back through the view's counters in finder_view_changed and are paired
 * with the pending queue in the order they were sent. Separately, each new edit count triggers a
 * read of the undo list, whose answer decides whether the matches can still be relied on. All of
 * this state sits in the host's finder, so code that calls out to the host or a reader must expect
 * it to have changed.
 */
#include "vorn-office/find/finder.hpp"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-base/debug_text.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/command_gate.hpp"
#include "vorn-office/menu/context_menu.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::find {

namespace log = vorn_platform::logging;
using vorn_lok::view::LokView;
using vorn_widgets::editor::find::FindOptions;
using vorn_widgets::editor::find::FindWidget;
using vorn_widgets::forms::text::TextInput;
using vorn_widgets::forms::text::TextInputEvent;

namespace {

constexpr std::string_view kTarget = "vorn_office::find";

// One reader for the whole process, shared by all hosts. While it is empty, read_fingerprint uses
// the engine.
FingerprintReader& reader_override() {
    static FingerprintReader reader;
    return reader;
}

// The bar's state when it belongs to the active tab's view.
FinderState* active_finder(OfficeHost& host) {
    OfficeState& state = host.office();
    DocumentTab* tab = active_tab(state);
    if (!state.finder || !tab || state.finder->view != tab->id) return nullptr;
    return &*state.finder;
}

// For callers that already know the bar is open; a missing finder stops the program instead of
// returning.
FinderState& open_finder(OfficeHost& host) {
    if (!host.office().finder) vorn::contract_stop("the finder is open");
    return *host.office().finder;
}

std::string match_debug(const std::optional<std::size_t>& current) {
    return current ? "Some(" + std::to_string(*current) + ")" : std::string("None");
}

// The serial is the edit count at the time of asking and travels with the request, so
// fingerprint_arrived can drop an answer that newer state has overtaken.
void read_fingerprint(OfficeHost& host, std::uint64_t view, std::uint64_t serial, bool from_find_all) {
    if (reader_override()) return reader_override()(host, view, serial, from_find_all);
    spawn_tab_job(
        host, view,
        [](vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& doc) {
            return doc.command_values(client, ".uno:Undo");
        },
        [view, serial, from_find_all](OfficeHost& h, vorn::Result<std::string> undo) {
            fingerprint_arrived(h, std::move(undo), view, serial, from_find_all);
        });
}

void send_find_command(OfficeHost& host, std::string_view id, const std::vector<std::string>& args,
                       std::optional<SearchKind> tracked) {
    // Queued before the command goes out, so the entry is there whenever the outcome is reported.
    // A replacement passes no kind and adds no entry.
    if (tracked) open_finder(host).pending.push_back({*tracked, true});
    lok::run_tab_command(host, id, args);
}

// The bar's events go back to the window through a weak handle: the bar may outlive a closing window by
// one turn of the event loop.
void wire_bar(OfficeHost& host, FindWidget& bar, TextInput& query) {
    QPointer<OfficeHost> weak(&host);
    QObject::connect(&query, &TextInput::input_event, &host, [weak](TextInputEvent event) {
        if (!weak) return;
        if (event == TextInputEvent::Changed) run_find(*weak);
        if (event == TextInputEvent::Submitted) step_finder(*weak, true);
    });
    bar.set_on_options([weak](FindOptions options) {
        if (!weak || !weak->office().finder) return;
        // Stored first, because run_find builds its arguments from the state and not from the bar.
        weak->office().finder->options = options;
        run_find(*weak);
    });
    bar.set_on_navigate([weak](bool forward) {
        if (weak) step_finder(*weak, forward);
    });
    bar.set_on_replace([weak](bool all) {
        if (weak) run_replace(*weak, all);
    });
    bar.set_on_fold([weak](bool open) {
        if (weak) fold_replace(*weak, open);
    });
    bar.set_on_close([weak] {
        if (weak) close_finder(*weak);
    });
}

}  // namespace

void set_fingerprint_reader(FingerprintReader reader) { reader_override() = std::move(reader); }

bool finder_busy(const OfficeState& state) {
    if (!state.finder) return false;
    // Single steps and abandoned counts do not make the finder busy, so several steps may be on
    // their way at once.
    return std::ranges::any_of(state.finder->pending, [](const PendingSearch& p) {
        return p.wanted && p.kind == SearchKind::FindAll;
    });
}

std::optional<std::vector<std::string>> search_arguments(OfficeHost& host, char command, bool backward) {
    FinderState* finder = active_finder(host);
    if (!finder || !finder->query || finder->query->text().empty()) return std::nullopt;
    // The order is fixed, and run_replace appends the replacement as a seventh argument. Counting
    // "cat" with all three options off gives "cat", "false", "1", "256", "0", "1".
    return std::vector<std::string>{
        finder->query->text(),
        backward ? "true" : "false",
        std::string(1, command),
        finder->options.case_ ? "0" : "256",
        finder->options.word ? "16" : "0",
        finder->options.regex ? "2" : "1",
    };
}

void show_finder(OfficeHost& host) {
    OfficeState& state = host.office();
    DocumentTab* tab = active_tab(state);
    if (!tab) {
        show_office_toast(host, office_text("command.blocked.no_document"), ToastKind::Warning);
        return;
    }
    if (FinderState* finder = active_finder(host)) {
        if (finder->query) finder->query->setFocus();
        return;
    }
    auto* query = new TextInput();
    // A bar left open on another tab is replaced by this one: moving the fresh state in releases
    // the old widget, its query and its matches.
    FinderState fresh;
    fresh.bar = BarHandle(new FindWidget("office-find", query, std::nullopt, 0));
    fresh.bar->hide();
    fresh.query = query;
    fresh.view = tab->id;
    // Starts from the view's present counters, so outcomes and edits from before the bar opened
    // are not taken for its own.
    fresh.seen_outcomes = tab->view->shown.search_events;
    fresh.seen_edits = fresh.fingerprint_serial = tab->view->edits_applied;
    wire_bar(host, *fresh.bar.get(), *query);
    state.finder = std::move(fresh);
    // Fetches the first fingerprint to compare with. With none stored yet, this answer cannot mark
    // the list stale.
    read_fingerprint(host, tab->id, tab->view->edits_applied, false);
    // The field takes the keyboard once the window has drawn the bar: a field outside the window keeps
    // none, and the keys would go on into the document.
    host.office_changed();
    // The redraw may have removed the bar, so the field is checked again before it gets the focus.
    QPointer<TextInput> drawn(query);
    if (drawn) drawn->setFocus();
}

void run_find(OfficeHost& host) {
    if (auto& finder = host.office().finder) {
        // Abandoned entries stay queued because their outcomes are still to come. Typing "ca" and
        // then "cat" leaves two entries, and the first outcome must use up the first one without
        // filling the list.
        for (auto& p : finder->pending) p.wanted = false;
        finder->queued_steps.clear();
    }
    auto args = search_arguments(host, '1', false);
    // With nothing to search for, the old count is cleared and no command is sent.
    if (!args) {
        if (auto& finder = host.office().finder) {
            finder->matches.clear();
            finder->current.reset();
        }
        host.office_changed();
        return;
    }
    send_find_command(host, "find.run", *args, SearchKind::FindAll);
}

void step_finder(OfficeHost& host, bool forward) {
    FinderState* finder = active_finder(host);
    if (!finder) return;
    // A stale list is counted again and this call makes no move of its own.
    if (finder->stale) return run_find(host);
    if (finder_busy(host.office())) {
        finder->queued_steps.push_back(forward);
        return;
    }
    auto args = search_arguments(host, '0', !forward);
    if (!args) return;
    // The position is saved once per opened bar, before the first step moves away from it, so
    // further steps do not fill the back history.
    if (!finder->jumped) {
        host.push_back_position();
        finder->jumped = true;
    }
    send_find_command(host, "find.run", *args, SearchKind::SingleStep);
}

void run_replace(OfficeHost& host, bool all) {
    FinderState* finder = active_finder(host);
    if (!finder || !finder->replacement) return;
    if (finder->stale) return run_find(host);
    // A single replacement needs a current match. Without one this call only steps to a match, and
    // the next call replaces it; replacing all needs no such step.
    if (!finder->current && !all) return step_finder(host, true);
    auto args = search_arguments(host, all ? '3' : '2', false);
    if (!args) return;
    args->push_back(finder->replacement->text());
    send_find_command(host, "find.replace", *args, std::nullopt);
    // The replacement changes the text, so the matches are counted anew.
    run_find(host);
}

void close_finder(OfficeHost& host) {
    auto& finder = host.office().finder;
    DocumentTab* tab = active_tab(host.office());
    // A count leaves every match selected, and the next key would replace them all: the caret goes to the
    // first match instead, so the document keeps a single place for typing.
    if (finder && tab && tab->view && finder->view == tab->id && finder->selected_matches.size() > 1) {
        log::info(kTarget, "{}: the finder leaves the caret at the first of {} matches", host.app_id(),
                  finder->selected_matches.size());
        tab->view->reveal(finder->selected_matches.front());
    }
    // The caret move above reads the finder's matches, so the state goes only after it. The bar
    // widget itself is deleted later, which lets its own close button end up here.
    finder.reset();
    if (tab && tab->view) Q_EMIT tab->view->focus_requested();
    host.office_changed();
}

void fold_replace(OfficeHost& host, bool open) {
    auto& finder = host.office().finder;
    if (!finder || !finder->bar) return;
    // Opening a row that is already open keeps its input and the text in it.
    if (open && !finder->replacement) {
        finder->replacement = new TextInput(finder->bar.get());
        finder->bar->set_replacement(finder->replacement);
    } else if (!open) {
        finder->bar->set_replacement(nullptr);  // the bar deletes the input's box, and the input with it
        // The pointer is null if the bar has already deleted the input, and the delete then does
        // nothing.
        delete finder->replacement.data();
    }
    host.office_changed();
}

void finder_view_changed(OfficeHost& host, std::uint64_t tab_id) {
    OfficeState& state = host.office();
    DocumentTab* tab = find_tab(state, tab_id);
    if (!state.finder || state.finder->view != tab_id || !tab || !tab->view) return;
    const LokView& view = *tab->view;
    const std::uint64_t outcomes = view.shown.search_events;
    const std::uint64_t edits = view.edits_applied;
    // A copy, so the whole pass works on the same results even if a call below changes the view.
    const std::vector<vorn_lok::client::TwipRect> results = view.shown.search_rects;

    // Whose outcome the view reports: the last pending entry it answers, nobody's when that was abandoned.
    enum class Outcome { Nobody, FindAll, SingleStep } outcome = Outcome::Nobody;
    // Whichever search the last outcome answers, wanted or not, the engine selected what it found; a count
    // that comes after another may search only inside the matches the first one selected.
    std::optional<SearchKind> engine_search;
    if (outcomes != state.finder->seen_outcomes) {
        auto& pending = state.finder->pending;
        // Several outcomes may be reported in one change. With 4 seen and 6 reported, two entries
        // are popped and the second decides, since the view holds only the latest results.
        const std::uint64_t reported = outcomes - state.finder->seen_outcomes;
        for (std::uint64_t i = 0; i < reported && !pending.empty(); ++i) {
            PendingSearch last = pending.front();
            pending.pop_front();
            engine_search = last.kind;
            outcome = !last.wanted                       ? Outcome::Nobody
                      : last.kind == SearchKind::FindAll ? Outcome::FindAll
                                                         : Outcome::SingleStep;
        }
    }
    if (engine_search == SearchKind::FindAll && results.size() > 1)
        state.finder->selected_matches = results;
    else if (engine_search == SearchKind::SingleStep && !results.empty())
        state.finder->selected_matches.clear();
    const bool counted = outcome == Outcome::FindAll;
    // A finished count reads the fingerprint even without a new edit, because the new list needs a
    // matching text state. Raising the serial first drops slower answers: a read asked for at edit
    // 7 is ignored once a count has arrived at edit 9.
    if (counted || edits != state.finder->seen_edits) {
        state.finder->seen_edits = edits;
        if (counted) {
            state.finder->stale = false;
            state.finder->fingerprint_serial = edits;
        }
        read_fingerprint(host, tab_id, edits, counted);
    }
    // Looked up again after the read, since an installed reader runs at once and may change the
    // host's state.
    FinderState& finder = open_finder(host);
    if (outcomes != finder.seen_outcomes) {
        finder.seen_outcomes = outcomes;
        if (outcome == Outcome::Nobody) {
            log::info(kTarget, "{}: a search outcome nobody asked for", host.app_id());
        } else if (!results.empty() && outcome == Outcome::SingleStep) {
            // With matches A, B, C and a step that lands on B, the current index becomes 1. A
            // result outside the list leaves no current match but is still scrolled to.
            auto at = std::ranges::find(finder.matches, results.front());
            finder.current = at == finder.matches.end()
                                 ? std::nullopt
                                 : std::optional<std::size_t>(at - finder.matches.begin());
            tab->view->scroll_into_view(results.front());
        } else {
            // Takes a finished count, and also a step that found nothing, which empties the list.
            // The index is reset together with the list so that it never points past the end.
            finder.matches = results;
            finder.current.reset();
        }
        log::info(kTarget, "{}: {} matches, at {}", host.app_id(), finder.matches.size(),
                  match_debug(finder.current));
    }
    if (finder.current) {
        const auto& selection = view.selection_rects;
        // Once the selection has moved off the match, it is no longer current. The count stays,
        // and the next single replacement steps first instead of acting on some other selection.
        if (selection.empty() || selection.front() != finder.matches[*finder.current]) finder.current.reset();
    }
    if (!finder_busy(state)) {
        // Taken out of the state before replaying, because step_finder may add to or clear the
        // same queue.
        std::deque<bool> steps = std::exchange(finder.queued_steps, {});
        for (bool forward : steps) step_finder(host, forward);
    }
}

void view_changed(OfficeHost& host, std::uint64_t tab_id) {
    finder_view_changed(host, tab_id);
    menu::menu_view_changed(host, tab_id);
}

void fingerprint_arrived(OfficeHost& host, vorn::Result<std::string> result, std::uint64_t view,
                         std::uint64_t serial, bool from_find_all) {
    // Checked before anything else, so a failed read is reported even if the bar has been closed
    // meanwhile.
    if (!result) return show_engine_error_toast(host, result.error().message);
    auto& finder = host.office().finder;
    if (!finder || finder->view != view || serial < finder->fingerprint_serial) return;
    if (from_find_all) {
        // An edit alone is not enough: the serial must be newer and the undo list different from
        // the stored one. Only a count clears the flag; an equal list just moves the serial on.
        finder->stale = false;
    } else if (finder->fingerprint && serial > finder->fingerprint_serial &&
               *result != *finder->fingerprint) {
        log::info(kTarget, "{}: the text changed under the finder", host.app_id());
        finder->stale = true;
    }
    finder->fingerprint = std::move(*result);
    finder->fingerprint_serial = serial;
    host.office_changed();
}

void draw_finder(OfficeHost& host, QWidget* layer) {
    auto& finder = host.office().finder;
    if (!finder || !finder->bar) return;
    FindWidget& bar = *finder->bar.get();
    // The bar is hidden and not dropped on another tab, so its query and matches are there when
    // the user returns.
    if (!active_finder(host)) {
        bar.hide();
        return;
    }
    // Qt hides a widget when its parent changes, so the bar has to be shown again below.
    if (bar.parentWidget() != layer) bar.setParent(layer);
    if (finder->stale)
        bar.set_note(office_text("office.find.stale"));
    else
        bar.set_counter(finder->current, finder->matches.size());
    bar.set_options(finder->options);
    bar.set_replacement(finder->replacement);
    bar.show();
    bar.raise();
}

}  // namespace vorn_office::find
