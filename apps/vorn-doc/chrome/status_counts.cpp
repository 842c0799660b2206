/*
 * Keeps a tab's word and character counts in step with the engine's word-count state. A refresh
 * compares that state with the one the last count began at and, if it moved, queues a read; the
 * delivery stores the numbers and refreshes once more. The tab's counted, count_running and
 * count_state_text fields link these steps, which pass the tab by id and look it up again because
 * it may be closed meanwhile. The text functions turn stored counts into the status text.
 */
#include "vorn-doc/chrome/status_counts.hpp"

#include <string>

#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace vorn_doc::chrome {

namespace {

constexpr std::string_view kWordCountState = ".uno:StateWordCount";

// Empty both without a view and when the view holds no such state. The text is copied because it
// is kept in the tab for later comparison.
std::optional<std::string> word_count_state(const vorn_office::DocumentTab& tab) {
    if (!tab.view) return std::nullopt;
    const std::string* state = tab.view->command_state(kWordCountState);
    return state ? std::optional<std::string>(*state) : std::nullopt;
}

void count_words(vorn_office::OfficeHost& host, std::uint64_t tab_id) {
    vorn_office::spawn_tab_job(
        host, tab_id,
        [](vorn_lok::client::EngineClient& client,
           const vorn_lok::client::DocHandle& doc) -> vorn::Result<vorn_lok::review::DocumentCounts> {
            auto values = doc.command_values(client, ".uno:WordCount");
            if (!values) return std::unexpected(values.error());
            return vorn_lok::review::read_statistics(*values);
        },
        [tab_id](vorn_office::OfficeHost& host, vorn::Result<vorn_lok::review::DocumentCounts> counts) {
            apply_word_count(host, tab_id, std::move(counts));
        });
}

}  // namespace

void refresh_word_count(vorn_office::OfficeHost& host, std::uint64_t tab_id) {
    auto* tab = vorn_office::find_tab(host.office(), tab_id);
    if (!tab || !tab->view) return;
    // Without the counted flag, a tab whose state is still absent would compare equal to its empty
    // initial text and never get a first count.
    auto state = word_count_state(*tab);
    // Counted before at this same state (both absent, or the same bytes): nothing moved.
    if (tab->counted && tab->count_state_text == state) return;
    // Leaves count_state_text alone, so the refresh after delivery still sees the difference. If a
    // count began at state A and B arrives meanwhile, that refresh compares B with A and counts
    // again.
    if (tab->count_running) return;
    // Set before the read is queued, so refreshes that come during the wait do not queue a second
    // one.
    tab->counted = true;
    tab->count_running = true;
    tab->count_state_text = std::move(state);
    // The count is a read the engine answers after laying out the keys before it: it waits until the tiles
    // of the last key are painted.
    vorn_lok::view::off::when_lanes_quiet(&host, [host = &host, tab_id] { count_words(*host, tab_id); });
}

void apply_word_count(vorn_office::OfficeHost& host, std::uint64_t tab_id,
                      vorn::Result<vorn_lok::review::DocumentCounts> counts) {
    auto* tab = vorn_office::find_tab(host.office(), tab_id);
    if (!tab) return;
    // Must be cleared before the refresh at the end, which would otherwise return early.
    tab->count_running = false;
    if (counts) {
        tab->counts = vorn_office::WordCounts{.words = counts->document_words,
                                              .characters = counts->document_characters,
                                              .selected_words = counts->selection_words,
                                              .selected_characters = counts->selection_characters};
    } else {
        // The previous counts stay. The recorded state stays too, so a failed count is not retried
        // until the state changes, and the toast does not repeat in a loop.
        vorn_office::show_engine_error_toast(host, counts.error().message);
    }
    // With the window's next redraw: a count comes back after every edit, often while the next key's
    // tiles are on their way.
    host.redraw_soon();
    refresh_word_count(host, tab_id);
}

// The number goes in twice: as an integer to choose the plural form, and as digits to fill the
// placeholder.
QString count_text(std::string_view key, std::uint64_t n) {
    const std::string number = std::to_string(n);
    return vorn_ui::i18n::i18n_plural(key, static_cast<long long>(n), {{"n", number}});
}

QString status_count_text(const vorn_office::WordCounts& counts) {
    // Tests characters, not words: a selection of spaces alone still counts as a selection and
    // shows 0 selected words. Words and characters each need their own plural form, so they are
    // built apart and then joined.
    if (counts.selected_characters == 0) {
        const std::string words = count_text("doc.count.word", counts.words).toStdString();
        const std::string characters = count_text("doc.count.character", counts.characters).toStdString();
        return vorn_ui::i18n::i18n_text("doc.count.words", {{"words", words}, {"characters", characters}});
    }
    const std::string selected = std::to_string(counts.selected_words);
    const std::string words = std::to_string(counts.words);
    // The plural form follows the total: with 1 word selected of 12, it is chosen for 12.
    return vorn_ui::i18n::i18n_plural("doc.count.selected", static_cast<long long>(counts.words),
                                      {{"selected", selected}, {"words", words}});
}

}  // namespace vorn_doc::chrome
