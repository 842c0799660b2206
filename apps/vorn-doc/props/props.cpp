/*
 * Binds the pane to one document view at a time, reads values from the command states stored there
 * and sends edits back as commands. Commands pass through queue, which reports each outcome as ran
 * or failed. Pair and page edits are first put on pending lists, which the getters prefer over the
 * stored state, and are taken off again when the command is refused. Font and style lists are read
 * off the UI thread and return through the apply functions, where a binding key sorts out style
 * results that arrive after the view has changed.
 */
#include "vorn-doc/props/props.hpp"

#include <fmt/format.h>

#include "vorn-doc/props/object.hpp"
#include "vorn-doc/props/units.hpp"
#include "vorn-office/lok/command_gate.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::props {

namespace logging = vorn_platform::logging;
namespace off = vorn_lok::view::off;
using vorn_lok::view::LokView;

Props::Props(std::shared_ptr<vorn_lok::client::WorkerLock> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {}

Props::~Props() { drop_link(); }

void Props::refresh_lists(std::optional<ActiveView> active) {
    LokView* view = active ? active->view : nullptr;
    // A link whose view has been destroyed holds a null pointer and counts as different, even when
    // no view is asked for. A new view at the old address is therefore not mistaken for the old
    // one.
    const bool same = link_ ? (link_->view && link_->view.data() == view) : view == nullptr;
    if (same) return;
    drop_link();
    // Cleared before the return for no view, so unbinding also forgets the dialog and the pending
    // values of the old document.
    new_style_family.reset();
    pairs_.clear();
    pending_page_.reset();
    if (!view) return;
    link_.emplace();
    link_->view = view;
    link_->handle = active->handle;
    // Counted up for each binding, so returning to an earlier view still gives a new key.
    link_->key = ++bindings_;
    link_->changes = connect(view, &LokView::view_changed, this,
                             [this, view] { vorn_office::panel::props_view_changed(*this, *view); });
    link_->failures =
        connect(view, &LokView::view_notice, this, [this] { vorn_office::panel::props_view_error(*this); });
    // The fonts are kept across bindings. A failed read leaves the list empty, so the next binding
    // tries again.
    if (fonts_.empty()) fetch_font_list();
    read_style_list();
}

void Props::drop_link() {
    if (!link_) return;
    // The old view may live on in another tab, and without this its signals would keep updating a
    // pane that shows a different document.
    disconnect(link_->changes);
    disconnect(link_->failures);
    link_.reset();
}

std::optional<std::string> Props::state(std::string_view key) const {
    if (!link_ || !link_->view) return std::nullopt;
    const std::string* text = link_->view->command_state(key);
    if (!text) return std::nullopt;
    return *text;
}

void Props::run(std::string_view id, std::vector<std::string> args) { queue(id, args); }

bool Props::queue(std::string_view id, std::span<const std::string> args) {
    if (!link_ || !link_->view) return false;
    logging::info(kTarget, "doc: panel runs {}", id);
    // Success means only that the view accepted the command; the engine may still turn it down
    // later, which arrives as a view notice.
    if (auto queued = vorn_office::lok::queue_view_command(*link_->view, id, args); !queued) {
        Q_EMIT failed(fmt::format("{}: {}", id, queued.error().message));
        return false;
    }
    Q_EMIT ran();
    return true;
}

void Props::run_all(std::span<const vorn_lok::commands::CommandCall> calls) {
    // A refused call does not stop the ones after it.
    for (const auto& [id, args] : calls) queue(id, args);
}

std::optional<Pair> Props::pair_value(std::string_view key) const {
    if (auto it = pairs_.find(key); it != pairs_.end() && !it->second.pending.empty())
        return it->second.pending.back();
    if (auto text = state(key)) return parse_pair(*text);
    return std::nullopt;
}

// The command carries both halves, so the half that was not edited is filled from the shown pair;
// with no pair known nothing is sent. With 423 and 212 shown, a second half of 240 twips becomes
// 423 hundredths of a millimetre and the command gets 423 and 423.
void Props::run_field(const PairField& field, bool second, std::int32_t twips) {
    const auto current = pair_value(field.key);
    if (!current) return;
    const std::int32_t value = twips_to_hmm(twips);
    const Pair next = second ? Pair{current->first, value} : Pair{value, current->second};
    if (next == *current) return;
    auto it = pairs_.find(field.key);
    // The first pending edit stores the raw state text from before it; later edits of the same
    // field only append to the list.
    if (it == pairs_.end())
        it = pairs_.emplace(std::string(field.key), PendingPairs{{}, state(field.key)}).first;
    // Added before the command is queued, because slots connected to ran or failed can run inside
    // queue and read the field.
    it->second.pending.push_back(next);
    const std::string args[] = {fmt::format("{}", next.first), fmt::format("{}", next.second)};
    if (queue(field.command, args)) return;
    // Refused before it was sent: the field goes back to what it showed.
    it = pairs_.find(field.key);
    if (it == pairs_.end()) return;
    it->second.pending.pop_back();
    // An emptied entry is removed so that the next edit records a fresh starting state.
    if (it->second.pending.empty()) pairs_.erase(it);
}

std::pair<std::optional<std::string>, std::optional<std::string>> Props::page_texts() const {
    return {state(".uno:AttributePageSize"), state(".uno:AttributePage")};
}

std::optional<PageState> Props::page_size_state() const {
    const auto [size, page] = page_texts();
    return parse_page_state(size, page);
}

std::optional<PageState> Props::shown_page() const {
    if (pending_page_) {
        if (pending_page_->pending.empty()) return std::nullopt;
        return pending_page_->pending.back();
    }
    return page_size_state();
}

void Props::apply_page_size(const PageState& next) {
    const auto shown = shown_page();
    if (!shown || next == *shown) return;
    // Remembers whether this call created the record. On a refusal only then is the whole record
    // dropped; otherwise the earlier requests stay pending.
    const bool started = !pending_page_;
    if (started) {
        auto [size, page] = page_texts();
        pending_page_ = PendingPage{{}, std::move(size), std::move(page)};
    }
    pending_page_->pending.push_back(next);
    const auto [id, args] = page_command(*shown, next);
    // The second test covers a slot that has dropped the pending record while queue was emitting
    // its signal.
    if (queue(id, args) || !pending_page_) return;
    // Refused before it was sent: the page section goes back to what it showed.
    pending_page_->pending.pop_back();
    if (started) pending_page_.reset();
}

void Props::paper_menu(std::string_view name) {
    const Paper& paper = offered_paper(name);
    if (const auto shown = shown_page()) apply_page_size(on_paper(*shown, paper));
}

void Props::choose_orientation(bool landscape) {
    if (const auto shown = shown_page()) apply_page_size(oriented(*shown, landscape));
}

// Does nothing without a size state or when resized_image returns no new size. No pending value is
// kept, so the pushed state alone tells the new size.
void Props::image_size(bool height, double cm) {
    const auto size = state(".uno:Size");
    if (!size) return;
    const auto next = resized_image(*size, height, cm);
    if (!next) return;
    const std::string args[] = {fmt::format("{}", next->first), fmt::format("{}", next->second)};
    queue("image.size", args);
}

void Props::sync_cached_states() {
    sync_pairs(pairs_, [this](std::string_view key) { return state(key); });
}

void Props::sync_page_state() {
    const auto [size, page] = page_texts();
    sync_pending_page(pending_page_, size, page);
}

void Props::style_created() {
    new_style_family.reset();
    vorn_office::panel::props_wait_for_input(*this);
}

void Props::start_pending_read() {
    // The pane may have been unbound since the read was asked for, and read_style_list needs a
    // link.
    if (link_) read_style_list();
}

void Props::forget_reads() {
    pairs_.clear();
    pending_page_.reset();
}

const off::StyleLists& Props::styles() const {
    // A shared empty value lets the function return a reference when unbound. A reference into the
    // link ends with the binding, so it must not be held across refresh_lists.
    static const off::StyleLists none;
    return link_ ? link_->styles : none;
}

std::optional<std::uint64_t> Props::view_key() const {
    if (!link_) return std::nullopt;
    return link_->key;
}

// Requires a link. The key is copied when the read starts, so the result can be matched to the
// binding it was made for.
void Props::read_style_list() {
    off::start_read(engine_, link_->handle, this, off::style_list_job,
                    [key = link_->key](Props& props, vorn::Result<off::StyleLists> result) {
                        props.apply_style_list(key, std::move(result));
                    });
}

void Props::fetch_font_list() {
    // Carries no key, unlike the style read: the fonts are kept for the whole pane, so the result
    // is used even after a change of view.
    off::start_read(engine_, link_->handle, this, off::font_list_job,
                    [](Props& props, vorn::Result<std::vector<std::string>> result) {
                        props.apply_font_list(std::move(result));
                    });
}

void Props::apply_font_list(vorn::Result<std::vector<std::string>> result) {
    if (!result) {
        Q_EMIT failed(fmt::format("the font list is unreadable: {}", result.error().message));
        return;
    }
    fonts_ = std::move(*result);
    Q_EMIT changed();
}

void Props::apply_style_list(std::uint64_t key, vorn::Result<off::StyleLists> result) {
    // A read started under key 1 that ends after a switch to key 2 is dropped here, before its
    // error could be reported for the wrong document.
    if (!link_ || link_->key != key) return;
    if (!result) {
        Q_EMIT failed(fmt::format("the style list is unreadable: {}", result.error().message));
        return;
    }
    link_->styles = std::move(*result);
    Q_EMIT changed();
}

}  // namespace vorn_doc::props
