#pragma once
// A private X server for one test program: Xvfb picks a free display itself (-displayfd), so test programs
// running in parallel never clash. DISPLAY names it while it runs.
#include <sys/types.h>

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
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace vorn_test_support
