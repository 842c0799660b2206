#include "vorn-office/recovery/replay.hpp"

#include <variant>

#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

namespace log = vorn_platform::logging;
namespace input = vorn_lok::view::input;
using vorn_lok::view::ViewInput;

namespace {
constexpr std::string_view kReplayTarget = "vorn_office::recover";

// What the new engine cannot be given again: the clipboard of the time, a selection bound to the old
// document's numbers.
bool replayable(const ViewInput& in) {
    if (std::holds_alternative<input::Paste>(in)) return false;
    const auto* commands = std::get_if<input::Commands>(&in);
    return !commands || !commands->bound;
}
}  // namespace

std::optional<std::filesystem::path> usable_replay_base(const DocumentTab& tab) {
    if (!tab.replay_base || tab.sealed) return std::nullopt;
    const auto& own = tab.session.path();
    if (own && *own == *tab.replay_base) {
        auto changed = tab.session.disk_changed();
        if (!changed || *changed) return std::nullopt;
        return tab.replay_base;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*tab.replay_base, ec)) return std::nullopt;
    return tab.replay_base;
}

void keep_input_for_replay(OfficeState& state, const DocumentTab& tab, std::uint64_t tab_id) {
    if (tab.view && !tab.view->sent.empty()) state.replays[tab_id] = tab.view->sent;
}

void replay_kept_input(OfficeHost& host, std::uint64_t tab_id) {
    OfficeState& state = host.office();
    auto kept = state.replays.extract(tab_id);
    if (kept.empty()) return;
    DocumentTab* tab = find_tab(state, tab_id);
    if (!tab || !tab->view) return;
    auto& view = *tab->view;
    // The copy opens with its cursor at the start; a click where the cursor stood puts it back.
    if (const auto& cursor = kept.mapped().front().cursor) {
        const std::int32_t y = cursor->y + cursor->height / 2;
        view.push_input(input::Mouse{0, cursor->x, y, 1, 1, 0});
        view.push_input(input::Mouse{1, cursor->x, y, 1, 1, 0});
    }
    std::size_t sent = 0;
    std::size_t left_out = 0;
    for (auto& typed : kept.mapped()) {
        if (!replayable(typed.input)) {
            ++left_out;
            continue;
        }
        view.push_input(std::move(typed.input));
        ++sent;
    }
    log::info(kReplayTarget, "recovery: tab {} gets {} input(s) again, {} left out", tab_id, sent, left_out);
    // Edited from the start: the engine's own word on it comes only once the input has run.
    tab->session.note_edit();
    if (left_out > 0)
        show_office_toast(host,
                          office_text("office.recovery.replay_left_out",
                                      {{"name", tab->display_name}, {"count", std::to_string(left_out)}}),
                          ToastKind::Warning);
}

}  // namespace vorn_office::recover
