#include "vorn-office/recovery/replay.hpp"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <variant>

#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

namespace log = vorn_platform::logging;
namespace input = vorn_lok::view::input;
using vorn_lok::view::LokView;
using vorn_lok::view::SentInput;
using vorn_lok::view::ViewInput;

namespace {
constexpr std::string_view kReplayTarget = "vorn_office::recover";
// How long the kept input waits for the click that puts the cursor back.
constexpr std::chrono::milliseconds kCursorWait{2000};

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
    std::size_t left_out = 0;
    std::deque<vorn_lok::view::SentInput> inputs;
    for (auto& typed : kept.mapped()) {
        if (replayable(typed.input))
            inputs.push_back(std::move(typed));
        else
            ++left_out;
    }
    log::info(kReplayTarget, "recovery: tab {} gets {} input(s) again, {} left out", tab_id, inputs.size(),
              left_out);
    // Edited from the start: the engine's own word on it comes only once the input has run.
    tab->session.note_edit();
    if (left_out > 0)
        show_office_toast(host,
                          office_text("office.recovery.replay_left_out",
                                      {{"name", tab->display_name}, {"count", std::to_string(left_out)}}),
                          ToastKind::Warning);
    if (inputs.empty()) return;

    LokView* view = tab->view.get();
    auto send = [weak = QPointer<LokView>(view),
                 rest = std::make_shared<std::deque<SentInput>>(std::move(inputs))] {
        if (!weak || rest->empty()) return;
        for (auto& typed : *rest) weak->push_input(std::move(typed.input));
        rest->clear();
    };
    // The copy opens with its cursor at the start; a click where the cursor stood puts it back. The engine
    // may run keys queued behind a click before the click itself, so the input follows once the cursor is
    // there (or after a while, for a click that cannot get it there).
    const auto target = kept.mapped().front().cursor;
    if (!target || view->cursor == target) return send();
    const std::int32_t y = target->y + target->height / 2;
    view->push_input(input::Mouse{0, target->x, y, 1, 1, 0});
    view->push_input(input::Mouse{1, target->x, y, 1, 1, 0});
    auto placed = std::make_shared<QMetaObject::Connection>();
    *placed = QObject::connect(view, &LokView::view_changed, view, [view, target, send, placed] {
        if (view->cursor != target) return;
        QObject::disconnect(*placed);
        send();
    });
    QTimer::singleShot(kCursorWait, view, [send, placed] {
        QObject::disconnect(*placed);
        send();
    });
}

}  // namespace vorn_office::recover
