/*
 * Copies each typed key into one queue and, at every settle, sorts that queue by its open's state
 * into keys to send, keep or drop, typing order preserved.
 */
#include "vorn-doc/docs/type_ahead.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <map>
#include <utility>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::docs {

TypeAhead::TypeAhead() = default;
TypeAhead::~TypeAhead() = default;

void TypeAhead::hold(std::uint64_t open_id, const QKeyEvent& key) {
    // Cloned because Qt's own event need not outlive the handler that received it.
    held_.push_back({open_id, std::unique_ptr<QKeyEvent>(key.clone())});
}

void TypeAhead::settle(const vorn_office::OfficeState& office, std::optional<std::uint64_t> shown_tab,
                       QWidget* shown_element) {
    if (held_.empty()) return;
    auto loading = [&](std::uint64_t id) {
        return std::any_of(office.pending_opens.begin(), office.pending_opens.end(),
                           [id](const vorn_office::PendingOpen& open) { return open.tab_id == id; });
    };
    std::vector<Held> due;
    std::vector<Held> kept;
    std::map<std::uint64_t, std::size_t> dropped;
    for (auto& held : held_) {
        // Both conditions count: without an element, keys for an existing tab stay held for a
        // later settle.
        if (shown_element && shown_tab == held.open_id)
            due.push_back(std::move(held));
        else if (loading(held.open_id) || vorn_office::find_tab(office, held.open_id))
            kept.push_back(std::move(held));
        else
            ++dropped[held.open_id];
    }
    // A key sent below may re-enter hold() or settle(), so the member already has its final
    // contents here.
    held_ = std::move(kept);
    for (const auto& [id, count] : dropped)
        vorn_platform::logging::info("vorn_doc::docs",
                                     "office: {} keys typed while tab {} opened are dropped", count, id);
    // Taken out first: a key may run a command that draws the window again.
    QPointer<QWidget> target(shown_element);
    for (auto& held : due) {
        // The pointer turns null if an earlier key destroyed the element; the remaining keys then
        // go with the local list.
        if (!target) break;
        QCoreApplication::sendEvent(target, held.key.get());
    }
}

}  // namespace vorn_doc::docs
