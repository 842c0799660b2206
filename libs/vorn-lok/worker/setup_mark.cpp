/*
 * Marking a profile runs in two layers: a pure text function works out the new settings text, and
 * a file function reads the old settings, calls it and writes the result back. The text function
 * tells three cases apart: no text yet, a text that already names the setting, and one that lacks
 * it. The file is replaced only when the text really changed, so a repeated start with the same
 * version costs one read.
 */
#include "vorn-lok/worker/setup_mark.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "vorn-lok/worker/docs.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;

namespace {

// Both the search key and part of the inserted item, so a mark written by one start is found by
// the next.
constexpr std::string_view kSetting = R"(oor:name="ooSetupLastVersion")";
constexpr std::string_view kClose = "</oor:items>";

std::string mark_item(std::string_view version) {
    return fmt::format(R"(<item oor:path="/org.openoffice.Setup/Product"><prop {} oor:op="fuse">)"
                       "<value>{}</value></prop></item>\n",
                       kSetting, version);
}

}  // namespace

std::optional<std::string> marked_settings(std::string_view xcu, std::string_view version) {
    if (xcu.empty())
        return fmt::format("{}\n{}\n{}{}\n", R"(<?xml version="1.0" encoding="UTF-8"?>)",
                           R"(<oor:items xmlns:oor="http://openoffice.org/2001/registry")"
                           R"( xmlns:xs="http://www.w3.org/2001/XMLSchema")"
                           R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)",
                           mark_item(version), kClose);
    if (std::size_t setting = xcu.find(kSetting); setting != std::string_view::npos) {
        // A mark of an older engine would have the tests run at every start again: it takes this version.
        constexpr std::string_view kOpen = "<value>", kEnd = "</value>";
        // The first value element after the setting's name is taken. For "<value>7.3</value>" the
        // replaced range starts 7 characters past the opening tag and is 3 long, so the tags stay.
        // If either tag is missing, the text comes back unchanged.
        std::size_t open = xcu.find(kOpen, setting);
        std::size_t end = open == std::string_view::npos ? open : xcu.find(kEnd, open);
        std::string out(xcu);
        if (end != std::string_view::npos)
            out.replace(open + kOpen.size(), end - open - kOpen.size(), version);
        return out;
    }
    // Searched from the end, so the item lands as the last one inside the root element.
    std::size_t close = xcu.rfind(kClose);
    if (close == std::string_view::npos) return std::nullopt;
    std::string out(xcu.substr(0, close));
    out += mark_item(version);
    out += xcu.substr(close);
    return out;
}

vorn::Status mark_profile_set_up(const fs::path& profile, std::string_view version) {
    const fs::path user = profile / "user";
    const fs::path file = user / "registrymodifications.xcu";
    std::error_code code;
    fs::create_directories(user, code);
    if (code) return vorn::fail_errno(code.value(), "making the profile's user folder");

    std::string old;
    const bool present = fs::exists(file, code);
    if (code) return vorn::fail_errno(code.value(), "looking for the profile's settings");
    if (present) {
        // Streams need not set errno, so it is cleared first and EIO stands in when it is still 0.
        errno = 0;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) return vorn::fail_errno(errno ? errno : EIO, "reading the profile's settings");
        old = std::move(text).str();
    }
    // An absent or empty file leaves the old text empty, which gets a complete new document.
    auto marked = marked_settings(old, version);
    if (!marked) {
        log::warn(kTarget, "lok-worker: the profile's settings have no closing tag; not marked");
        return {};
    }
    if (*marked == old) return {};

    // In the same folder as the target, so the rename stays within one file system; the process id
    // keeps two workers from sharing a name.
    const fs::path temporary = user / fmt::format(".registrymodifications.{}.tmp", ::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *marked;
        // Flushed before the check, so a failure to write buffered text shows up here and not
        // unseen in the destructor. The block closes the stream before the rename.
        out.flush();
        if (!out) return vorn::fail_errno(errno ? errno : EIO, "writing the profile's settings");
    }
    fs::rename(temporary, file, code);
    if (code) {
        fs::remove(temporary, code);
        return vorn::fail_errno(code.value(), "renaming the profile's settings");
    }
    log::info(kTarget, "lok-worker: the profile is marked set up for {}", version);
    return {};
}

}  // namespace vorn_lok::worker
