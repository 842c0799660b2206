#pragma once
// The properties pane's model: the formatting at the cursor of the active document, read from the command
// states the engine pushes to the tab's document view, and changed by running command ids on that view.
// It never talks to the engine itself, except for the off-thread style and font reads.
//
//   Props props(lock);
//   props.refresh_lists(Props::ActiveView{view, handle});  // at every render; none without a tab
//   props.run("format.bold", {});                       // the side-pane controls call it too
//   props.run_field(kSpacingField, false, points_to_twips(12));
//
// A value asked for is shown until the engine's pushed state reports it; a failure of the view, a view
// change or a refused run forgets it, so a field never shows a value that was not sent.
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-doc/props/page.hpp"
#include "vorn-doc/props/pairs.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/panel/command_state.hpp"
#include "vorn-office/panel/pane_feed.hpp"

namespace vorn_doc::props {

inline constexpr std::string_view kTarget = "vorn_doc::props";

class Props : public QObject, public vorn_office::panel::PanelContext, public vorn_office::panel::PropsFeed {
    Q_OBJECT

  public:
    explicit Props(std::shared_ptr<vorn_lok::client::WorkerLock> engine, QObject* parent = nullptr);
    ~Props() override;

    // Binds the pane to the active tab's view and that tab's document handle, or unbinds it with none.
    // The same view again changes nothing.
    struct ActiveView {
        vorn_lok::view::LokView* view = nullptr;
        vorn_lok::client::DocHandle handle;
    };
    void refresh_lists(std::optional<ActiveView> active);

    // The state the engine last pushed for the key, as stored (the mixed marker included).
    std::optional<std::string> state(std::string_view key) const override;

    // Queues one command on the bound view; a refusal is emitted as a failure.
    void run(std::string_view id, std::vector<std::string> args) override;
    void run_all(std::span<const vorn_lok::commands::CommandCall> calls);

    // A pair field: its newest pending pair, else its parsed state.
    std::optional<Pair> pair_value(std::string_view key) const;
    // A pair field's editor reports a new first or second half, in twips.
    void run_field(const PairField& field, bool second, std::int32_t twips);

    // The page: parsed, raw, and the one shown (the newest pending request, else the parsed state).
    std::optional<PageState> page_size_state() const;
    std::pair<std::optional<std::string>, std::optional<std::string>> page_texts() const;
    std::optional<PageState> shown_page() const;
    void apply_page_size(const PageState& next);
    void paper_menu(std::string_view name);
    void choose_orientation(bool landscape);

    // The image section's width or height field reports centimetres.
    void image_size(bool height, double cm);

    // Brings the pending values up to the pushed states; run when the bound view changes.
    void sync_cached_states();
    void sync_page_state();

    // A style was created: the lists are read again once the view has run its queued input.
    void style_created();

    // The handlers of the off-thread reads, on the UI thread.
    void apply_font_list(vorn::Result<std::vector<std::string>> result);
    void apply_style_list(std::uint64_t key, vorn::Result<vorn_lok::view::off::StyleLists> result);

    const std::vector<std::string>& fonts() const override { return fonts_; }
    // The bound view's style lists; empty when unbound.
    const vorn_lok::view::off::StyleLists& styles() const;
    bool bound() const { return link_ && link_->view; }
    // The key of the current binding; reads started for another are dropped.
    std::optional<std::uint64_t> view_key() const;
    const PairsMap& pairs() const { return pairs_; }
    const std::optional<PendingPage>& pending_page() const { return pending_page_; }

    std::optional<std::string> new_style_family;  // "1" or "2" while the new-style dialog is open
    double tab_position = 1.0;                    // the new tab stop's position, centimetres

  Q_SIGNALS:
    // A failure to show: the window logs it and shows it as the engine-error toast.
    void failed(const std::string& text);
    // The pane should render again.
    void changed();
    // A command went to the bound view.
    void ran();

  public:
    // The view's notices, through the office layer's pane feed.
    bool waiting_for_input() const override { return styles_stale_; }
    void set_waiting_for_input(bool waiting) override { styles_stale_ = waiting; }
    void start_pending_read() override;
    void sync_cached_states(const vorn_lok::view::LokView&) override { sync_cached_states(); }
    void sync_page_size(const vorn_lok::view::LokView&) override { sync_page_state(); }
    void forget_reads() override;
    void redraw() override { Q_EMIT changed(); }

  private:
    struct ViewLink {
        vorn_lok::view::off::StyleLists styles;
        QPointer<vorn_lok::view::LokView> view;
        vorn_lok::client::DocHandle handle;
        std::uint64_t key = 0;
        QMetaObject::Connection changes;
        QMetaObject::Connection failures;
    };

    void drop_link();
    // Queues one command; whether the view took it.
    bool queue(std::string_view id, std::span<const std::string> args);
    void read_style_list();
    void fetch_font_list();

    std::shared_ptr<vorn_lok::client::WorkerLock> engine_;
    std::vector<std::string> fonts_;
    std::optional<ViewLink> link_;
    std::uint64_t bindings_ = 0;
    PairsMap pairs_;
    std::optional<PendingPage> pending_page_;
    bool styles_stale_ = false;
};

}  // namespace vorn_doc::props
