#pragma once
// A small app window for the office layer's tests: it carries an OfficeState, counts redraws, records the
// app steps the flows call and, once bound, owns a window with a toaster, so every flow runs before the word
// processor's window exists.
//
//   OfficeTestHost host(lock, work_folder);
//   host.bind();                                  // toasts show, jobs can come back
//   show_office_toast(host, "…", ToastKind::Error);
//   EXPECT_EQ(host.toasts().size(), 1u);
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vorn-office/lib/host.hpp"
#include "vorn-widgets/feedback/toast.hpp"

namespace vorn_office::testing {

// How long a test on the real worker waits for an answer of the engine.
inline constexpr auto kEngineDeadline = std::chrono::seconds(60);

class OfficeTestHost : public OfficeHost {
  public:
    explicit OfficeTestHost(std::shared_ptr<vorn_lok::client::WorkerLock> worker = {},
                            std::filesystem::path work_folder = {})
        : state_(setup_office_for_app(std::move(worker), std::move(work_folder))) {}

    // The window binding of the app's first update: a window and the toaster of its root view.
    void bind() {
        window_ = std::make_unique<QWidget>();
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        bind_window(state_, toaster_, window_.get());
    }
    // The window closes while the host entity stays.
    void close_window() {
        toaster_ = nullptr;
        window_.reset();
    }

    OfficeState& office() override { return state_; }
    std::string_view app_id() const override { return "vorn-doc"; }
    const OfficeFormats& formats() const override { return doc_formats(); }
    void office_changed() override { ++redraws; }
    void new_document_from_template(int index) override { templates.push_back(index); }
    void refresh_counts(DocumentTab& tab) override { counted.push_back(tab.id); }
    void push_back_position() override { ++back_positions; }
    void drop_output_dialog(std::uint64_t tab_id) override { output_dialogs_dropped.push_back(tab_id); }

    // The toasts on screen, oldest first; none while unbound.
    std::vector<vorn_widgets::feedback::Toast> toasts() const {
        std::vector<vorn_widgets::feedback::Toast> live;
        if (toaster_)
            for (const auto& entry : toaster_->toasts())
                if (!entry.closing) live.push_back(entry.toast);
        return live;
    }
    vorn_widgets::feedback::Toaster* toaster() const { return toaster_; }
    QWidget* window() const { return window_.get(); }

    int redraws = 0;
    std::vector<int> templates;
    std::vector<std::uint64_t> counted;
    std::vector<std::uint64_t> output_dialogs_dropped;
    int back_positions = 0;

  private:
    OfficeState state_;
    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
};

}  // namespace vorn_office::testing
