/*
 * Reads environment variables as text or as flags and works out the data folders from them. The
 * folder functions build on each other: app_data_dir extends suite_data_dir, which falls back to
 * home_dir, which falls back to the account's entry.
 */
#include "vorn-platform/env.hpp"

#include <cstdlib>

#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/user.hpp"

namespace fs = std::filesystem;

namespace vorn_platform::env {

namespace {
constexpr std::string_view kTarget = "vorn_platform::env";
}

std::optional<std::string> env_string(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return vorn_ipc::utf8_lossy(v);
}

std::optional<bool> env_flag(std::string_view name) {
    auto v = env_string(name);
    if (!v) return std::nullopt;
    if (*v == "1") return true;
    if (*v == "0") return false;
    logging::warn(kTarget, "env: {}={} is not 0 or 1, ignored", name, *v);
    return std::nullopt;
}

std::optional<fs::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    auto entry = user::account_entry();
    // A failed lookup, no entry, no home in it and an empty home all end as none.
    if (!entry || !*entry || !(*entry)->home || (*entry)->home->empty()) return std::nullopt;
    return fs::path(*(*entry)->home);
}

vorn::Result<fs::path> suite_data_dir() {
    // The absolute test also turns away an empty value.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "VornOffice";
    auto home = home_dir();
    if (!home) return vorn::fail(vorn::ErrorKind::NotFound, "no home directory");
    return *home / ".local/share" / "VornOffice";
}

vorn::Result<fs::path> app_data_dir(vorn::AppKind app) {
    auto suite = suite_data_dir();
    if (!suite) return suite;
    return *suite / vorn::folder_name(app);
}

std::optional<fs::path> omarchy_dir() {
    // The home folder is required first, even when the override is set.
    auto home = home_dir();
    if (!home) return std::nullopt;
    if (auto v = env_string("VORN_OMARCHY_DIR")) return fs::path(*v);
    auto current = *home / ".local/state/omarchy/current";
    std::error_code ec;
    // With ec, a folder that cannot be examined counts as absent instead of throwing.
    if (fs::is_directory(current, ec)) return current;
    return std::nullopt;
}

}  // namespace vorn_platform::env
