#pragma once
// The fixture of the open-menu and pointer-aim tests: a virtual clock in force, the log captured, one `Open`
// with a dismiss callback that counts and closes it, and a File menu with every kind of entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-widgets/menus/open.hpp"

namespace vorn_widgets::menus::test {

namespace log = vorn_platform::logging;

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vorn_qt::set_clock(&clock_);
        log::capture_log::capture("trace");
        log::capture_log::clear();
    }
    void TearDown() override { vorn_qt::set_clock(nullptr); }

    static bool logged(log::Level level, std::string_view target, std::string_view message) {
        for (const auto& r : log::capture_log::records())
            if (r.level == level && r.target == target && r.message == message) return true;
        return false;
    }

    // 0 separator, 1 "New", 2 "Open" (unavailable), 3 "Recent" (submenu: separator, `first_recent`, "b.odt",
    // "c.odt" unavailable), 4 buttons "Cut", "Copy" (unavailable), "Paste", 5 "Autosave" (check), 6 "Quit".
    model::Menu file(const std::string& first_recent = "a.odt") {
        using model::Row;
        model::Menu recent;
        recent.separator()
            .item(chosen_row(first_recent))
            .item(chosen_row("b.odt"))
            .item(Row("c.odt").set_unavailable(true));
        model::Menu menu;
        menu.separator()
            .item(chosen_row("New"))
            .item(Row("Open").set_unavailable(true))
            .item(Row("Recent").set_kind(model::Submenu{recent}))
            .buttons({chosen_row("Cut").set_icon(primitives::IconName::Scissors),
                      chosen_row("Copy").set_icon(primitives::IconName::Copy).set_unavailable(true),
                      chosen_row("Paste").set_icon(primitives::IconName::Clipboard)})
            .item(chosen_row("Autosave").set_kind(model::Check{false}))
            .item(chosen_row("Quit"));
        return menu;
    }

    // A row whose handler records its label and whether the menu was still open when it ran.
    model::Row chosen_row(std::string label) {
        return model::Row(label).set_handler([this, label](QWidget*) {
            chosen.push_back(label);
            open_when_chosen = open.is_open();
        });
    }

    vorn_qt::VirtualClock clock_;
    menu::Open open;
    int dismissed = 0;
    menu::Dismiss dismiss = [this] {
        ++dismissed;
        open.close();
    };
    std::vector<std::string> chosen;
    bool open_when_chosen = false;
};

}  // namespace vorn_widgets::menus::test
