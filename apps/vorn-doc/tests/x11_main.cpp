// The main of the programs that drive the running window: their tests run on a private X server of the size
// the window's fixed click positions assume.
#include "support/window_input.hpp"
#include "support/xvfb.hpp"

int main(int argc, char** argv) {
    return vorn_test_support::run_tests_on_private_x(argc, argv, vorn_test_support::kWindowScreen);
}
