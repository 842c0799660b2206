#pragma once
// The running program on a private X server, driven by real key and mouse events, with an engine of the
// test program's own that writes the documents it opens and reads back the files it saves.
//
//   class InTheWindow : public vorn_doc::testing::RunningWindow {};
//   TEST_F(InTheWindow, ...) { start_with(make_document("a.docx", "Hello")); xdotool("key ctrl+b"); }
// The test program needs VORN_DOC_PROGRAM and VORN_LOK_WORKER_PATH defined, and tests/x11_main.cpp as its
// main.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"
#include "support/window_input.hpp"
#include "support/xvfb.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/tests/flat_text.hpp"

namespace vorn_doc::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vorn_test_support::at;
using vorn_test_support::kWindowX;
using vorn_test_support::kWindowY;
using vorn_test_support::xdotool;

// Most waits are on the engine, which answers in seconds on a loaded machine.
inline bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline = 30s) {
    return vorn_test_support::wait_for(done, deadline);
}

// Whether a window of the X server carries exactly this title.
inline bool titled(const std::string& title) {
    return xdotool("search --name '^" + title + "$' >/dev/null") == 0;
}

// What a shell command writes to its standard output.
inline std::string run_text(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
        ::pclose(pipe);
    }
    return text;
}

// The darkest and the lightest grey (0 to 1) inside a rectangle of the window in the screenshot.
struct Greys {
    double darkest = 1;
    double lightest = 0;
};
inline Greys greys(const fs::path& shot, int x, int y, int width, int height) {
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(kWindowX + x) + "+" + std::to_string(kWindowY + y);
    const std::string out = run_text("convert " + shot.string() + " -crop " + crop +
                                     " -colorspace Gray -format '%[fx:minima] %[fx:maxima]' info:");
    Greys g;
    if (std::sscanf(out.c_str(), "%lf %lf", &g.darkest, &g.lightest) != 2) return {};
    return g;
}

// The distinct colours ("#RRGGBB") inside a rectangle of the window in the screenshot.
inline std::set<std::string> colours(const fs::path& shot, int x, int y, int width, int height) {
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(kWindowX + x) + "+" + std::to_string(kWindowY + y);
    const std::string out =
        run_text("convert " + shot.string() + " -crop " + crop + " +repage -depth 8 -unique-colors txt:-");
    std::set<std::string> found;
    for (std::size_t at = out.find(" #"); at != std::string::npos; at = out.find(" #", at + 8))
        found.insert(out.substr(at + 1, 7));
    return found;
}

// The screen's colour at a window position, as ImageMagick writes it.
inline std::string pixel(int x, int y) {
    const std::string text = run_text("import -window root -crop 1x1+" + std::to_string(kWindowX + x) + "+" +
                                      std::to_string(kWindowY + y) + " txt:- 2>/dev/null");
    return text.substr(text.find('\n') + 1);
}

// A point inside the window, and the mouse's click there (button 1: the left one) or its colour there.
struct Spot {
    int x, y;
};
inline int click(Spot s, int button = 1) {
    return xdotool("mousemove " + at(s.x, s.y) + " click " + std::to_string(button));
}
inline std::string pixel(Spot s) { return pixel(s.x, s.y); }

// The first tab's title, at the strip's left end, shows as dark text on the light strip.
inline bool first_tab_labelled(const fs::path& shot) { return greys(shot, 12, 80, 80, 14).darkest < 0.5; }

class RunningWindow : public ::testing::Test {
  protected:
    // The program started by the tests uses the worker built with them.
    static void SetUpTestSuite() { ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1); }
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
        delete engine_dir_;
        engine_dir_ = nullptr;
    }
    void TearDown() override {
        if (program_) program_->kill_hard();
    }

    fs::path log_path() const { return dir_.path() / "data" / "VornOffice" / "vorn-doc" / "vorn.log"; }
    std::string log() const { return vorn_test_support::read_file(log_path()); }
    bool logs(const std::string& line) const { return log().find(line) != std::string::npos; }
    // Waits for the line, with the log as the failure's message.
    ::testing::AssertionResult logged(const std::string& line,
                                      std::chrono::milliseconds deadline = 30s) const {
        if (wait_for([&] { return logs(line); }, deadline)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << line << "\" in\n" << log();
    }

    // The document in the format of its extension, from one paragraph: a flat ODF file as it is, any
    // other format written by the engine.
    fs::path make_document(const std::string& name, std::string_view text) {
        const fs::path path = dir_.path() / name;
        if (path.extension() == ".fodt") {
            vorn_test_support::write_file(path, vorn_office::testing::flat_text(text));
            return path;
        }
        const fs::path flat = dir_.path() / (name + ".source.fodt");
        vorn_test_support::write_file(flat, vorn_office::testing::flat_text(text));
        return convert(flat, name);
    }
    // A copy of a shared fixture document under another name.
    fs::path copy_document(const fs::path& fixture, const std::string& name) {
        const fs::path path = dir_.path() / name;
        fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
        return path;
    }
    // The flat ODF document `fodt` written by the engine as `name`, in the format of its extension.
    fs::path convert(const fs::path& fodt, const std::string& name) {
        auto handle = engine().open(vorn_ipc::file_url(fodt));
        EXPECT_TRUE(handle) << handle.error().message;
        const fs::path path = dir_.path() / name;
        if (!handle) return path;
        auto bytes = vorn_office::files::files_copy_write(engine(), *handle, dir_.path(),
                                                          path.extension().string().substr(1));
        (void)handle->close(engine());
        EXPECT_TRUE(bytes) << bytes.error().message;
        if (bytes) vorn_test_support::write_file(path, *bytes);
        return path;
    }
    // The file as the engine reads it, in `format` ("txt", "fodt").
    std::string read_back(const fs::path& path, const std::string& format) {
        auto handle = engine().open(vorn_ipc::file_url(path));
        EXPECT_TRUE(handle) << handle.error().message;
        if (!handle) return {};
        const fs::path out = dir_.path() / "read-back";
        fs::create_directories(out);
        auto bytes = vorn_office::files::files_copy_write(engine(), *handle, out, format);
        (void)handle->close(engine());
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }

    // Ctrl+S, then the program goes and the file is read back as plain text.
    std::string saved_text(const fs::path& file) {
        const std::size_t saves = count_of(log(), "office: saved " + file.string());
        EXPECT_EQ(xdotool("key --delay 80 ctrl+s"), 0);
        EXPECT_TRUE(wait_for([&] { return count_of(log(), "office: saved " + file.string()) > saves; }, 120s))
            << log();
        program_->kill_hard();
        program_.reset();
        return read_back(file, "txt");
    }

    // Starts the program with the files (none: a blank document) and returns at once. `env` adds to the
    // program's environment.
    void launch(const std::vector<fs::path>& files, std::vector<std::string> env = {}) {
        env.insert(env.begin(), {"XDG_DATA_HOME=" + (dir_.path() / "data").string(), "VORN_NO_DIALOG=1"});
        bool has_locale = false;
        for (const auto& entry : env) has_locale = has_locale || entry.starts_with("VORN_LOCALE=");
        if (!has_locale) env.push_back("VORN_LOCALE=en-US");
        env_ = env;
        program_ = std::make_unique<vorn_test_support::Child>(program_args(files), env);
    }
    // A second start with the files, as from a shell while the program runs: its exit status once it
    // handed them over.
    int start_again(const std::vector<fs::path>& files) {
        vorn_test_support::Child second(program_args(files), env_);
        return second.wait(60s);
    }
    // Starts the program with the files (none: a blank document) and waits until the first tab is open;
    // a click into the page gives the document view the keyboard. `env` adds to the program's environment.
    void start_with(const std::vector<fs::path>& files, std::vector<std::string> env = {}) {
        launch(files, std::move(env));
        const std::string opened = files.empty()
                                       ? "vorn-doc: opened "
                                       : "vorn-doc: opened " + files.front().filename().string() + " as tab";
        ASSERT_TRUE(wait_for([&] { return logs(opened); }, 120s)) << program_->err_text();
        ASSERT_EQ(xdotool("mousemove " + at(450, 300) + " click 1"), 0);
    }
    void start_with(const fs::path& file, std::vector<std::string> env = {}) {
        start_with(std::vector<fs::path>{file}, std::move(env));
    }

    // The whole screen as a PNG under the build's screenshots folder.
    fs::path shot(const std::string& name) const { return grab(vorn_test_support::screenshot_dir() / name); }
    // The same in the test's own folder, for a look that keeps nothing: the tests of a program run at the
    // same time, each on its own server, and one must never read the screen another wrote under a shared
    // name.
    fs::path probe(const std::string& name) const { return grab(dir_.path() / name); }

    vorn_test_support::TempDir dir_;
    std::unique_ptr<vorn_test_support::Child> program_;

  private:
    static fs::path grab(const fs::path& path) {
        EXPECT_EQ(std::system(("import -window root " + path.string()).c_str()), 0);
        return path;
    }
    static std::vector<std::string> program_args(const std::vector<fs::path>& files) {
        std::vector<std::string> args{VORN_DOC_PROGRAM};
        for (const auto& file : files) args.push_back(file.string());
        return args;
    }
    std::vector<std::string> env_;
    // Started on first use, so that tests which read nothing back start no engine of their own.
    static vorn_lok::client::EngineClient& engine() {
        if (!engine_) {
            engine_dir_ = new vorn_test_support::TempDir();
            auto client = vorn_lok::client::test_support::start_engine(engine_dir_->path() / "profile");
            if (!client) {
                ADD_FAILURE() << client.error().message;
                std::abort();
            }
            engine_ = client->release();
        }
        return *engine_;
    }
    static inline vorn_test_support::TempDir* engine_dir_ = nullptr;
    static inline vorn_lok::client::EngineClient* engine_ = nullptr;
};

}  // namespace vorn_doc::testing
