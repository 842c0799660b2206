/*
 * Sets up, drives and takes down a properties pane that works on a live engine document. SetUp
 * makes the Docs, the window and the toaster; open() then loads a document, waits for its cursor
 * and draws the pane, so it has to come before anything that touches a control. Inputs are queued
 * for the engine, which is why key() and flat_of() wait on applied() before going on. What the
 * engine reports back arrives later still, and the tests wait for that themselves.
 */
#pragma once
// The properties pane's engine tests stand in for the window: a `Docs` on the real worker with a bound
// toaster, a flat text document opened through the open flow, and the pane drawn for it at the side pane's
// default width, with its controls found by element id and a screenshot taken on the side panel's ground.
#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/props/layout.hpp"
#include "vorn-doc/props/props_pane.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-lok/view/input.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_doc::props::testing {

using vorn_doc::testing::holds;
using vorn_doc::testing::kPaneDeadline;

// A flat text document of these paragraphs and tables.
inline std::string flat_document(std::string_view body) {
    // The body is pasted in as it is, so it must be well-formed XML with its special characters
    // escaped. The prefixes declared are office, text and table; a body that uses another one has
    // to declare it itself.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                       R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                       R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:body><office:text>)") +
           std::string(body) + "</office:text></office:body></office:document>";
}

// window_ owns the toaster and the pane as Qt children, so their plain pointers are good just as
// long as the window is.
class PaneOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
        std::filesystem::create_directories(root_ / "window");
        // The office gets a folder of its own below root_, apart from the documents that open()
        // writes directly into root_.
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        window_ = std::make_unique<QWidget>();
        window_->resize(320, 1100);
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
    }
    void TearDown() override {
        // The captured log is printed for a failed test alone, and cut down to targets that begin
        // with "vorn_doc".
        if (HasFailure())
            for (const auto& r : vorn_platform::logging::capture_log::records())
                if (r.target.starts_with("vorn_doc"))
                    std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        // The documents are closed through the client while the tabs still hold their handles;
        // clearing the tabs first would lose them. The result of a close is dropped, so one that
        // fails does not stop the rest of the teardown.
        lock_->with([&](auto& client) {
            for (auto& tab : docs_->office().tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        docs_->office().tabs.clear();
        // Deletes the pane with the window, before the Docs it was drawn from.
        window_.reset();
        docs_.reset();
        drop_host_and_documents();
        // The theme is global to the process: without this a test that ended on a dark screenshot
        // would hand the dark mode to the next one.
        vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Light);
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    // Opens a flat text document of `body` and shows the pane for it.
    vorn_office::DocumentTab& open(const std::string& name, std::string_view body) {
        const std::filesystem::path path = root_ / name;
        vorn_test_support::write_file(path, flat_document(body));
        vorn_office::open::open_path(*docs_, path, "");
        // Opening finishes later than the call, so the tab is there to be used once no open is
        // pending.
        EXPECT_TRUE(wait_until([&] { return docs_->office().pending_opens.empty(); }, kPaneDeadline));
        EXPECT_EQ(docs_->office().tabs.size(), 1u);
        auto& tab = docs_->office().tabs.front();
        // The visible area is given twice, in pixels and in twips. At 15 twips a pixel, 800 by 600
        // becomes 12000 by 9000.
        tab.view->viewport = {0, 0, 800, 600};
        tab.view->push_input(
            vorn_lok::view::input::ViewArea{0, 0, 12000, 9000, 256, vorn_lok::view::kTileTwips});
        EXPECT_TRUE(wait_until([&] { return tab.view->cursor.has_value() && applied(tab); }, kPaneDeadline));
        // The pane gets its parent before the window is shown, so that it appears together with
        // it. Its geometry is set after setParent, which moves a widget to the corner of its new
        // parent.
        pane_ = dynamic_cast<PropsPane*>(draw_props_pane(*docs_));
        pane_->setParent(window_.get());
        pane_->setGeometry(0, 0, 320, 1100);
        window_->show();
        return tab;
    }
    // Waits rather than peeks: it returns true once as many inputs are applied as were queued, and
    // false when the deadline passes first. It says nothing about states the engine still has to
    // push.
    bool applied(vorn_office::DocumentTab& tab) {
        return wait_until([&] { return tab.view->inputs_applied == tab.view->inputs_queued; }, kPaneDeadline);
    }
    // The code carries its modifiers in the same number, as in kRight | kShift | kCtrl. A failed
    // ASSERT_TRUE leaves this helper alone; the calling test runs on.
    void key(vorn_office::DocumentTab& tab, std::int32_t code) {
        tab.view->push_input(vorn_lok::view::input::Key{0, code});
        ASSERT_TRUE(applied(tab));
    }
    // Has the engine write a flat copy of the document and returns its text. If writing fails, the
    // message is reported and an empty string comes back.
    std::string flat_of(vorn_office::DocumentTab& tab) {
        EXPECT_TRUE(applied(tab));
        auto bytes = lock_->with([&](auto& client) {
            return vorn_office::files::files_copy_write(*client, tab.view->handle(), tab.work_folder, "fodt");
        });
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }
    // The pane's widget of that id and kind, or one that floats above the window (a popover's content).
    template <class T = QWidget>
    T* find(const char* id) {
        for (auto* w : QApplication::allWidgets())
            if (w->objectName() == id)
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    // Looks the button up anew on each call, so a wait that calls it reads the button that exists
    // at that moment.
    vorn_widgets::buttons::ToggleButton* toggle(const char* id) {
        auto* t = find<vorn_widgets::buttons::ToggleButton>(id);
        EXPECT_NE(t, nullptr) << id;
        return t;
    }
    // Opens the colour control's popover and picks the colour, as a click on its swatch does.
    void pick_color(const char* id, std::uint32_t rgb) {
        auto* popover = find(fmt::format("{}-popover", id).c_str());
        ASSERT_NE(popover, nullptr) << id;
        // The swatch opens the popover. The palette is then looked for among all widgets, because
        // it may float outside the pane.
        vorn_qt::testing::click(
            popover->findChild<QWidget*>(QString::fromStdString(fmt::format("{}-swatch", id))));
        const std::string palette_id = fmt::format("{}-palette", id);
        vorn_widgets::forms::color::swatch::ColorPalette* palette = nullptr;
        ASSERT_TRUE(wait_until(
            [&] {
                // Assigns and tests in one step, so palette is set once the wait succeeds.
                return (palette = find<vorn_widgets::forms::color::swatch::ColorPalette>(palette_id.c_str()));
            },
            std::chrono::seconds(5)));
        Q_EMIT palette->picked(vorn_office::panel::color_of(rgb));
    }
    // The window as a PNG under the build's screenshots folder, on the side panel's ground of the theme's
    // mode.
    void shoot(const std::string& name, bool dark) {
        // The mode is switched first because the ground colour below is read from the theme's
        // current palette.
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        QPalette ground = window_->palette();
        ground.setColor(QPalette::Window, vorn_widgets::theme::Theme::global().palette.bg.qcolor());
        window_->setPalette(ground);
        window_->setAutoFillBackground(true);
        // Lets the queued style and paint work run before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(vorn_qt::testing::grab_png(window_.get(), vorn_qt::testing::screenshot_dir() / name));
    }
    QString color_shown(const char* id) {
        auto* popover = find(fmt::format("{}-popover", id).c_str());
        // A missing popover or field gives an empty text, so a test waiting for a colour simply
        // keeps waiting.
        auto* field =
            popover ? dynamic_cast<vorn_office::panel::ColorField*>(popover->parentWidget()) : nullptr;
        return field ? field->shown_text() : QString();
    }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    // Null until open() has drawn the pane.
    PropsPane* pane_ = nullptr;
};

}  // namespace vorn_doc::props::testing
