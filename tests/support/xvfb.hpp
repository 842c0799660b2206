#pragma once
// A private X server for one test program, on a display no other server holds, so test programs running in
// parallel never clash. DISPLAY names it while it runs.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vorn_test_support {

class Xvfb {
  public:
    // `screen`: WIDTHxHEIGHTxDEPTH.
    explicit Xvfb(const std::string& screen = "640x480x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

  private:
    // Starts the server on `display`; leaves `display_` empty when another server holds it.
    void start_on(const std::string& display, const std::string& screen);

    pid_t pid_ = -1;
    std::string display_;
};

// Where the x11 tests keep their screenshots: "screenshots" in $VORN_BUILD_DIR, else in the working folder;
// made when missing.
std::filesystem::path screenshot_dir();

// The main of a test program that runs the real vorn-doc: every test on one private X server of `screen`
// (listing the tests starts none), the program on the xcb platform with the worker of this build.
int run_tests_on_private_x(int argc, char** argv, const std::string& screen);

}  // namespace vorn_test_support
