// The pure pieces of the settings store: which folder events ask for a reload, and the JSON forms of the
// window place and the panel widths.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "vorn-ui/settings/frame.hpp"
#include "vorn-ui/settings/panels.hpp"
#include "vorn-ui/settings/watch.hpp"
#include "vorn-ui/settings/watch_retry.hpp"

namespace s = vorn_ui::settings;
using vorn_platform::settings::Json;

namespace {

// The function under test takes the event mask, the name carried by the event and the watched file
// name, so the table needs no real inotify watch.
TEST(SettingsWatch, OnlyChangesOfTheSharedFileAskForAReload) {
    struct Case {
        std::uint32_t mask;
        const char* name;
        bool reload;
    };
    // A save by rename reaches the watcher as a move onto the watched name, so moves count as much
    // as direct writes. Pure reads must stay false, or loading the file would itself ask for the
    // next load. The name has to match whole: a modified settings.json.bak is ignored although it
    // begins with the watched name.
    const Case cases[] = {
        {IN_MOVED_TO, "settings.json", true},      {IN_MOVED_FROM, "settings.json", true},
        {IN_CREATE, "settings.json", true},        {IN_MODIFY, "settings.json", true},
        {IN_DELETE, "settings.json", true},        {IN_ATTRIB, "settings.json", true},
        {IN_CLOSE_WRITE, "settings.json", true},   {IN_OPEN, "settings.json", false},
        {IN_ACCESS, "settings.json", false},       {IN_CLOSE_NOWRITE, "settings.json", false},
        {IN_MOVED_TO, ".tmpAb3dE9", false},        {IN_CLOSE_WRITE, ".settings.lock", false},
        {IN_CREATE | IN_ISDIR, "vorn-doc", false}, {IN_MODIFY, "settings.json.bak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s::signals_reload(c.mask, c.name, "settings.json"), c.reload) << c.mask << " " << c.name;
}

// A watcher whose reads keep failing pauses ever longer up to a limit, starts again after a good read, and
// leaves its pause as soon as the watch is stopped.
TEST(SettingsWatch, RecurringFailuresPauseLongerAndAStopEndsThePause) {
    using std::chrono::milliseconds;
    s::WatchRetry retry;
    std::vector<milliseconds> pauses;
    for (int i = 0; i < 9; ++i) pauses.push_back(retry.next());
    // The pause doubles from 100 ms. After 6400 ms the next doubling would be 12800 ms, so the
    // limit of 10000 ms applies, and the ninth value shows that it stays there.
    EXPECT_EQ(pauses,
              (std::vector<milliseconds>{milliseconds(100), milliseconds(200), milliseconds(400),
                                         milliseconds(800), milliseconds(1600), milliseconds(3200),
                                         milliseconds(6400), milliseconds(10'000), milliseconds(10'000)}));
    retry.succeeded();
    EXPECT_EQ(retry.next(), milliseconds(100));

    const int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(stop, 0);
    // The new eventfd has a count of zero and is not readable, so the pause runs out and reports
    // false.
    EXPECT_FALSE(s::WatchRetry{}.pause_until_stopped(stop));
    std::uint64_t one = 1;
    // An eventfd takes its count as an eight byte integer. A count above zero makes it readable,
    // which is the stop signal here.
    ASSERT_EQ(::write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    for (int i = 0; i < 6; ++i) retry.next();  // the pause is now the longest
    // One draw after the reset gave 100 ms and six more reached 6400 ms, so the next is 10 s. True
    // means the stop ended it.
    EXPECT_TRUE(retry.pause_until_stopped(stop));
    ::close(stop);
}

TEST(SettingsPanels, WidthsAreReadOrRefused) {
    struct Case {
        const char* json;
        std::optional<float> left, right;
        const char* error;
    };
    // A null error marks input that must parse. A missing side and a null side both read as no
    // width, while zero and negative widths are refused. The message quotes the value as compact
    // JSON, so the string keeps its quotes and the array loses its space.
    const Case cases[] = {
        {"null", {}, {}, nullptr},
        {R"({"right": 280})", {}, 280.0f, nullptr},
        {R"({"left": 250.5, "right": null})", 250.5f, {}, nullptr},
        {R"({"left": 0})", {}, {}, "settings: panels left cannot be 0"},
        {R"({"left": 10, "right": -3})", {}, {}, "settings: panels right cannot be -3"},
        {R"({"left": "wide"})", {}, {}, "settings: panels left cannot be \"wide\""},
        {R"([200, 300])", {}, {}, "settings: panels cannot be [200,300]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto r = s::panels::parse_panels(Json::parse(c.json));
        if (c.error) {
            // ASSERT leaves the test on failure, so error() is not read from a successful result.
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->first, c.left);
        EXPECT_EQ(r->second, c.right);
    }
}

TEST(SettingsFrame, WindowPlaceJsonRoundTripsAndBadFormsAreNamed) {
    const s::frame::WindowPlace place{s::frame::WindowMode::Maximized, -10.5f, 20, 1100, 720};
    const Json j = s::frame::window_place_json(place);
    // The text pins the key order and the decimal form of whole numbers. The value -10.5 is exact
    // in binary, so it survives the round trip unchanged.
    EXPECT_EQ(j.dump(), R"({"mode":"maximized","x":-10.5,"y":20.0,"width":1100.0,"height":720.0})");
    EXPECT_EQ(s::frame::parse_window_place(j), place);

    // The message must repeat the input character for character, so these forms are written
    // without spaces.
    for (const char* bad : {R"({"mode":"minimized","x":0,"y":0,"width":1,"height":1})",
                            R"({"mode":"windowed","x":0,"y":0,"width":1})", R"({"mode":1})", R"("windowed")",
                            R"({"mode":"windowed","x":"0","y":0,"width":1,"height":1})"}) {
        auto r = s::frame::parse_window_place(Json::parse(bad));
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().message, std::string("the window place cannot be ") + bad);
    }
}

}  // namespace
