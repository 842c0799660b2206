/*
 * Checks the order of the reduced-motion sources, when a missing display is reported, and what the
 * graphics probe logs. The first test puts a fake gsettings script on a PATH of one folder, so the
 * real desktop has no say in the result. Each of its cases sets up script, variable and log
 * capture before the call, then compares the answer, the messages and the arguments the script
 * received. The display test changes the process environment directly and puts it back at its end.
 */
#include "vorn-platform/accessibility.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/graphics.hpp"
#include "vorn-platform/log_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using vorn_platform::accessibility::reduce_motion_wanted;
using vorn_platform::settings::Motion;
using vorn_platform::testing::logged_messages;
using namespace vorn_platform::logging;

TEST(ReduceMotion, SourcesInOrder) {
    fs::path dir = vorn_platform::testing::make_temp_dir();
    const fs::path asked = dir / "asked";
    const std::string no_gsettings = "(none)";
    struct Case {
        // None leaves the variable unset, which differs from "yes": that is set, but is ignored
        // with a message.
        std::optional<std::string> variable;
        Motion motion;
        std::string gsettings;  // the fake program's body, or no_gsettings
        bool reduce;
        // The full list of messages in order. With "echo maybe" the program succeeds, so there is
        // no debug line about gsettings, just the final one about full motion.
        std::vector<std::string> logged;
    } cases[] = {
        {"0", Motion::Reduce, "echo true", false, {}},
        {"1", Motion::Full, "echo true", true, {}},
        {std::nullopt, Motion::Reduce, "echo true", true, {}},
        {std::nullopt, Motion::Full, "echo false", false, {}},
        {std::nullopt, Motion::System, "echo false", true, {}},
        {std::nullopt, Motion::System, "echo '  true '", false, {}},
        {"yes", Motion::System, "echo true", false, {"env: VORN_REDUCE_MOTION=yes is not 0 or 1, ignored"}},
        {std::nullopt,
         Motion::System,
         "echo \"No such key 'enable-animations'\" >&2; exit 1",
         false,
         {"accessibility: gsettings has no enable-animations key",
          "accessibility: no reduce-motion setting found, using full motion"}},
        {std::nullopt,
         Motion::System,
         "echo maybe",
         false,
         {"accessibility: no reduce-motion setting found, using full motion"}},
        {std::nullopt,
         Motion::System,
         no_gsettings,
         false,
         {"accessibility: gsettings did not run: No such file or directory (os error 2)",
          "accessibility: no reduce-motion setting found, using full motion"}},
    };
    vorn_platform::testing::EnvScope env;
    // The folder is the whole PATH, so a case without the script fails to start gsettings even on
    // a machine that has it. The script bodies therefore keep to what the shell has built in, such
    // as echo and exit.
    env.set("PATH", dir.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gsettings + " / " + c.variable.value_or("unset"));
        // A record left by the case before would let the argument check below pass although the
        // desktop was not asked.
        fs::remove(dir / "gsettings");
        fs::remove(asked);
        if (c.gsettings != no_gsettings) {
            // Writes the arguments down before the case's body runs, because a body may end the
            // script with exit 1.
            std::ofstream(dir / "gsettings") << "#!/bin/sh\n"
                                             << "echo \"$@\" > " << asked.string() << "\n"
                                             << c.gsettings << "\n";
            // A new file has no execute permission, and without it the script could not be
            // started.
            fs::permissions(dir / "gsettings", fs::perms::owner_all);
        }
        env.set("VORN_REDUCE_MOTION", c.variable);
        // The messages about gsettings are logged at debug level, so a capture at info would miss
        // them.
        capture_log::capture("debug");
        EXPECT_EQ(reduce_motion_wanted(c.motion), c.reduce);
        EXPECT_EQ(logged_messages(), c.logged);
        // The desktop is asked every time, also when the variable or the setting decides.
        if (c.gsettings != no_gsettings) {
            std::ifstream in(asked);
            std::string args;
            std::getline(in, args);
            EXPECT_EQ(args, "get org.gnome.desktop.interface enable-animations");
        }
    }
    fs::remove_all(dir);
}

// With no platform named, either display is enough. A named platform needs its own: xcb does not
// accept a Wayland display. In a list such as "wayland;xcb" one usable entry is enough, and
// offscreen and minimal need none.
TEST(GraphicsProbe, NamesAMissingDisplayOnlyWhereThePlatformNeedsOne) {
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::optional<std::string>> kept;
    // Copied into strings because a pointer from getenv may not survive the setenv calls below.
    // None records that a variable was unset, as opposed to empty.
    for (const char* name : names)
        kept.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    // A null pointer means unset and "" means set but empty; the second row expects an empty
    // display to count as missing.
    const struct {
        const char* platform;
        const char* x11;
        const char* wayland;
        bool missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},      {nullptr, "", "", true},
        {nullptr, ":0", nullptr, false},        {nullptr, nullptr, "wayland-0", false},
        {"xcb", nullptr, "wayland-0", true},    {"xcb", ":1", nullptr, false},
        {"wayland", ":1", nullptr, true},       {"wayland;xcb", ":1", nullptr, false},
        {"offscreen", nullptr, nullptr, false}, {"minimal", nullptr, nullptr, false},
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& c : cases) {
        put("QT_QPA_PLATFORM", c.platform);
        put("DISPLAY", c.x11);
        put("WAYLAND_DISPLAY", c.wayland);
        const auto missing = vorn_platform::graphics::missing_display();
        EXPECT_EQ(missing.has_value(), c.missing)
            << (c.platform ? c.platform : "-") << " " << (c.x11 ? c.x11 : "-") << " "
            << (c.wayland ? c.wayland : "-");
        if (missing) {
            EXPECT_TRUE(missing->starts_with("no display is set")) << *missing;
        }
    }
    // Restores the three variables for later tests in the same process, unsetting those that were
    // unset before.
    for (std::size_t i = 0; i < kept.size(); ++i) put(names[i], kept[i] ? kept[i]->c_str() : nullptr);
}

TEST(GraphicsProbe, OnlyLogs) {
    capture_log::capture("info");
    vorn_platform::graphics::probe_graphics();
    auto records = capture_log::records();
    // An assertion that stops the test, since the lines below read the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "vorn_platform::graphics");
    EXPECT_EQ(records[0].level, Level::Info);
    EXPECT_EQ(records[0].message, "graphics: the backend is not probed on this OS");
}
