// The installer mode as the program's main runs it first, for the tests: prints the mode and exits with the
// status; a normal start prints "normal".
#include <cstdio>

#include "vorn-ui/updates/updates.hpp"

int main(int argc, char** argv) {
    auto [installer, status] = vorn_ui::updates::run_update_installer(vorn::AppKind::Doc, argc, argv);
    if (!installer) std::puts("normal");
    return status;
}
