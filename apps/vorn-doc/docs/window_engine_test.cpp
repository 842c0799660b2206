// The window drawn over a real document in the real worker: the tab strip, the title, the status counts
// the engine reported and the zoom, and the unsaved-changes question of a close after an edit. With no tab
// open, an engine that ends still shows its banner, whose button brings a new engine that opens files.
#include <gtest/gtest.h>
#include <signal.h>

#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/docs/window.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-lok/view/render.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/tests/app_data.hpp"
#include "vorn-office/tests/flat_text.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/navigation/editor_tabs.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"
#include "vorn-widgets/shell/status.hpp"

namespace vorn_doc::docs {
namespace {

using vorn_qt::testing::find_by_id;

using vorn_doc::testing::kEngineDeadline;

// Every test gets a window, `Docs` and view of its own, while the worker behind `lock_` comes from
// the base fixture. The tests reach widgets by object name under `view_` and compare them with the
// state in `docs_->office()`, waiting wherever the worker's answer or a redraw comes later.
class WindowOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    static void SetUpTestSuite() {
        // The base goes first because the data path below is built from `dir_`.
        OfficeOnEngine::SetUpTestSuite();
        // The shell frame reads the side-panel widths from the app's settings.
        ::setenv("XDG_DATA_HOME", (*dir_ / "data").c_str(), 1);
        vorn_qt::testing::ensure_app();
        // Loaded after XDG_DATA_HOME is set, so the settings come from the suite's own folder and
        // not from those of whoever runs the test.
        vorn_ui::settings::load_settings(vorn::AppKind::Doc);
    }
    void SetUp() override {
        OfficeOnEngine::SetUp();
        // The tests compare shown text such as "Saved" literally, so the English catalog has to be
        // in place before the widgets are built.
        vorn_ui::i18n::install_catalogs("en-US");
        std::filesystem::create_directories(root_ / "window");
        window_ = std::make_unique<QWidget>();
        docs_ = new Docs(vorn_office::setup_office_for_app(lock_, root_ / "window"), window_.get());
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
        view_ = new DocsWindow(*docs_, window_.get());
        // No layout is set on `window_` here, so the view is given the same size by hand.
        window_->resize(1100, 720);
        view_->resize(1100, 720);
        window_->show();
    }
    void TearDown() override {
        // The documents are closed in the engine while the tabs still hold their handles. After
        // that the tabs go, then the window, and the base fixture's own parts come last.
        lock_->with([&](auto& client) {
            for (auto& tab : docs_->office().tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        docs_->office().tabs.clear();
        window_.reset();
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    // The fixture document opened as a file of its own, and its counts read.
    vorn_office::DocumentTab& open_quarterly() {
        // The test works on a copy, so an edit cannot reach the shared fixture. The copy's file
        // name is also the title the tab is expected to show.
        const auto path = root_ / "quarterly.docx";
        std::filesystem::copy_file(std::filesystem::path(VORN_DOCS_FIXTURES) / "quarterly.docx", path);
        vorn_office::open::open_path(*docs_, path, "");
        // The open finishes after `open_path` has returned, so the tab is taken from the list once
        // it has appeared there.
        EXPECT_TRUE(wait_until([&] { return !docs_->office().tabs.empty(); }, kEngineDeadline));
        auto& tab = docs_->office().tabs.front();
        // The counts arrive separately from the tab and stay unset until then.
        EXPECT_TRUE(wait_until([&] { return tab.counts.has_value(); }, kEngineDeadline));
        return tab;
    }
    // Reads what a status bar item says through its accessible name. The id must exist under
    // `view_`, as the widget found is used without a check.
    QString item_text(std::string_view id) { return find_by_id(view_, id)->accessibleName(); }

    // Owns the top-level window. The raw pointers below are made with it in `SetUp`, are not
    // deleted by hand, and must not be used once it is reset.
    std::unique_ptr<QWidget> window_;
    Docs* docs_ = nullptr;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    DocsWindow* view_ = nullptr;
};

TEST_F(WindowOnEngine, AnOpenedDocxShowsItsTabTitleCountsAndZoom) {
    auto& tab = open_quarterly();
    auto* tabs =
        static_cast<vorn_widgets::navigation::editor_tabs::EditorTabs*>(find_by_id(view_, "office-tabs"));
    ASSERT_EQ(tabs->tabs().size(), 1u);
    EXPECT_EQ(tabs->tabs()[0].title, "quarterly.docx");
    EXPECT_FALSE(tabs->tabs()[0].dirty);
    // The strip knows its tabs by text ids, the document's number in decimal: a tab with id 0 is
    // active as "0".
    EXPECT_EQ(tabs->active(), std::optional<std::string>(std::to_string(tab.id)));
    EXPECT_EQ(window_->windowTitle().toStdString(), "quarterly.docx");
    EXPECT_EQ(item_text("doc-state").toStdString(), "Saved");
    // The count is drawn with the window's next redraw.
    EXPECT_TRUE(wait_until([&] { return item_text("doc-count") == "15 words, 84 characters"; }))
        << item_text("doc-count").toStdString();
    auto* zoom = static_cast<vorn_widgets::shell::status::ZoomControl*>(find_by_id(view_, "office-zoom"));
    EXPECT_TRUE(zoom->isVisibleTo(view_));
    EXPECT_EQ(zoom->percent(), 100u);
    // The document's own view fills the document area.
    auto* element = view_->findChild<vorn_lok::view::ViewElement*>();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->isVisibleTo(view_));
    // The empty state may not have been made at all when a document is shown, so a missing widget
    // passes just as a hidden one does.
    auto* empty = find_by_id(view_, "doc-empty");
    EXPECT_TRUE(!empty || !empty->isVisibleTo(view_));
}

TEST_F(WindowOnEngine, ClosingAnEditedTabAsksAndCancelKeepsIt) {
    auto& tab = open_quarterly();
    tab.view->type_text("More ");
    // Typed text is queued and applied later. Only when the two counters agree has the edit
    // reached the document, and a close asked for earlier could find nothing unsaved.
    ASSERT_TRUE(
        wait_until([&] { return tab.view->inputs_applied == tab.view->inputs_queued; }, kEngineDeadline));
    vorn_office::close::request_close_tab(*docs_, tab.id, vorn_office::CloseScope::Tab);
    ASSERT_TRUE(wait_until([&] { return view_->office_modal() != nullptr; }, kEngineDeadline));
    EXPECT_EQ(view_->office_modal()->objectName().toStdString(), "office-unsaved");
    // The search starts at the top-level window, not at `view_`, so the button is found wherever
    // in the window the dialog is placed.
    ASSERT_NE(find_by_id(view_->window(), "office-dialog-cancel"), nullptr);
    auto* cancel =
        qobject_cast<vorn_widgets::buttons::Button*>(find_by_id(view_->window(), "office-dialog-cancel"));
    ASSERT_NE(cancel, nullptr);
    // The signal is sent directly, so the test depends on neither the button's position nor the
    // focus.
    Q_EMIT cancel->clicked();
    EXPECT_TRUE(wait_until([&] { return view_->office_modal() == nullptr; }, kEngineDeadline));
    EXPECT_EQ(docs_->office().tabs.size(), 1u);
}

TEST_F(WindowOnEngine, AWrongPasswordIsSaidAboveTheEmptyPromptThatAsksAgain) {
    const auto path = root_ / "secret.odt";
    std::filesystem::copy_file(std::filesystem::path(VORN_TESTDATA) / "secret.odt", path);
    // The label the prompt shows above its field, once the prompt of the open is up.
    auto shown_label = [&]() -> std::string {
        // A fatal ASSERT needs a function returning void, so a missing prompt is reported as a
        // text instead, which then fails the caller's comparison and shows up in its message.
        if (!wait_until([&] { return view_->office_modal() != nullptr; }, kEngineDeadline))
            return "(no prompt)";
        auto* modal = view_->office_modal();
        EXPECT_EQ(modal->objectName().toStdString(), "office-locked");
        auto* prompt = dynamic_cast<vorn_widgets::overlays::PromptDialog*>(modal);
        if (!prompt) return "(no prompt dialog)";
        // Leaving out the first letter matches both "Password" and "password". Hidden labels are
        // skipped, and if several match, the last one found counts.
        std::string shown;
        for (auto* label : prompt->findChildren<QLabel*>())
            if (label->isVisibleTo(prompt) && label->text().contains("assword"))
                shown = label->text().toStdString();
        // The field's accessible name must carry the same words, so a screen reader also announces
        // the failed attempt.
        EXPECT_EQ(prompt->input()->accessibleName().toStdString(), shown);
        return shown;
    };
    vorn_office::open::open_path(*docs_, path, "");
    EXPECT_EQ(shown_label(), "Password");
    auto* prompt = dynamic_cast<vorn_widgets::overlays::PromptDialog*>(view_->office_modal());
    ASSERT_NE(prompt, nullptr);
    prompt->input()->set_text("wrong");
    prompt->submit();
    // A modal is already up from the first attempt, so waiting for one would prove nothing. The
    // `password_failed` flag tells the second question from the first.
    ASSERT_TRUE(wait_until(
        [&] {
            auto* asked = std::get_if<vorn_office::dialogs::Password>(&docs_->office().dialog);
            return asked && asked->password_failed;
        },
        kEngineDeadline));
    EXPECT_EQ(shown_label(), "That password did not open it. Password");
    EXPECT_TRUE(docs_->office().tabs.empty());
}

// A window with its own worker, which the test kills.
class WindowOwnEngine : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // The app's data folder is redirected before the settings are touched and the engine
        // starts, so both work in the temporary folder.
        vorn_office::testing::use_app_data(data_.path());
        vorn_ui::settings::store().current_mut().shared.author = "Ada Lovelace";
        vorn_ui::i18n::install_catalogs("en-US");
        vorn_platform::logging::capture_log::capture("info");
        auto started =
            vorn_office::lok::start_engine(vorn::AppKind::Doc, [](const std::string& m) { FAIL() << m; });
        ASSERT_TRUE(started) << started.error().message;
        // Kept for the whole test, because `Docs` is set up with this engine's worker and work
        // folder.
        engine_ = std::move(*started);
        // The start's own check of the engine is done once the author is set.
        ASSERT_TRUE(wait_until(
            [&] { return engine_->worker->with([](auto& client) { return client->author(); }).has_value(); },
            kEngineDeadline));
        window_ = std::make_unique<QWidget>();
        docs_ =
            new Docs(vorn_office::setup_office_for_app(engine_->worker, engine_->work_folder), window_.get());
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
        view_ = new DocsWindow(*docs_, window_.get());
        window_->resize(1100, 720);
        view_->resize(1100, 720);
        window_->show();
    }
    void TearDown() override {
        // gtest runs `TearDown` even after a failed ASSERT in `SetUp`. `docs_` is set after
        // `engine_`, so a null `docs_` means there may be no engine to ask and there are no tabs
        // to close.
        if (docs_)
            engine_->worker->with([&](auto& client) {
                for (auto& tab : docs_->office().tabs) (void)tab.view->handle().close(*client);
                return 0;
            });
        // The window goes before the engine whose worker its `Docs` was given.
        window_.reset();
        engine_.reset();
        KitTest::TearDown();
    }
    // The banner's button, while the window shows one.
    QWidget* reopen_button() {
        // Null both when the banner is absent and when it exists but is hidden, so a test can poll
        // this until the button can be clicked.
        auto* banner = find_by_id(view_, "office-stopped");
        return banner && banner->isVisibleTo(view_) ? banner->findChild<QWidget*>("action") : nullptr;
    }

    vorn_test_support::TempDir data_{"vorn-doc-own-engine"};
    std::optional<vorn_office::lok::StartedEngine> engine_;
    std::unique_ptr<QWidget> window_;
    Docs* docs_ = nullptr;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    DocsWindow* view_ = nullptr;
};

TEST_F(WindowOwnEngine, AnEngineThatEndsWithNoTabOpenShowsReopenAndTheNewEngineOpensFiles) {
    ASSERT_TRUE(docs_->office().tabs.empty());
    pid_t pid = engine_->worker->with([](auto& client) { return client->worker_pid(); });
    // SIGKILL cannot be caught, so the worker ends without any chance to shut down in order or
    // report it.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The window's recovery tick finds the stop, whether or not a tab is open.
    ASSERT_TRUE(wait_until(
        [&] {
            // Run at each poll, so the stop is found without waiting for the window's own timer.
            vorn_office::recover::recover_due_tabs(*docs_);
            return docs_->office().engine_stopped.has_value();
        },
        kEngineDeadline));
    // The stop is recorded in the state first and the banner is drawn from it later, hence a
    // second wait.
    ASSERT_TRUE(wait_until([&] { return reopen_button() != nullptr; }, kEngineDeadline));
    EXPECT_TRUE(find_by_id(view_, "doc-empty")->isVisibleTo(view_));
    vorn_qt::testing::click(reopen_button());
    // The click only starts the restart; the cleared `engine_stopped` marks its end, and the file
    // is opened after that.
    ASSERT_TRUE(wait_until([&] { return !docs_->office().engine_stopped; }, kEngineDeadline));

    const auto path = data_.path() / "after.fodt";
    vorn_test_support::write_file(path, vorn_office::testing::flat_text("After the restart"));
    vorn_office::open::open_path(*docs_, path, "");
    // Both conditions are needed: an empty list of pending opens alone would also fit an open that
    // failed, and the single tab shows that the new engine loaded the file.
    ASSERT_TRUE(
        wait_until([&] { return docs_->office().pending_opens.empty() && docs_->office().tabs.size() == 1; },
                   kEngineDeadline));
    EXPECT_EQ(docs_->office().tabs.front().display_name, "after.fodt");
}

}  // namespace
}  // namespace vorn_doc::docs
