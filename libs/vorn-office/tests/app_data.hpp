#pragma once
// The app's surroundings in an engine test, as the program finds them at start: its data folder under a
// test folder, the worker built here, the installed engine, and the settings read from that data folder.
// The test target defines VORN_LOK_WORKER_PATH.
#include <stdlib.h>

#include <filesystem>

#include "vorn-base/app_kind.hpp"
#include "vorn-ui/settings/mod.hpp"

namespace vorn_office::testing {

inline void use_app_data(const std::filesystem::path& data) {
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
    ::unsetenv("VORN_LOK_DIR");
    vorn_ui::settings::load_settings(vorn::AppKind::Doc);
}

}  // namespace vorn_office::testing
