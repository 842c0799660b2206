#pragma once
// What the engine link's tests share: searches of the captured log, a client started on the installed
// engine, and the one-paragraph text document they open.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::client::test_support {

// Whether a record of this level and target with exactly this message was captured.
inline bool logged(vorn_platform::logging::Level level, std::string_view target, std::string_view message) {
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.level == level && r.target == target && r.message == message) return true;
    return false;
}

// Whether a record of this level and target whose message starts with prefix was captured.
inline bool logged_prefix(vorn_platform::logging::Level level, std::string_view target,
                          std::string_view prefix) {
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.level == level && r.target == target && r.message.starts_with(prefix)) return true;
    return false;
}

// A worker started on the installed engine (found as the program finds it) with this profile.
inline vorn::Result<std::unique_ptr<EngineClient>> start_engine(const std::filesystem::path& profile) {
    auto lok_dir = find_lok_dir();
    if (!lok_dir) return vorn::fail(lok_dir.error());
    return spawn_engine(*lok_dir, profile);
}

// A flat text document holding one paragraph.
inline std::string text_document(std::string_view paragraph) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
                       R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:body><office:text><text:p>)") +
           std::string(paragraph) + "</text:p></office:text></office:body></office:document>";
}

}  // namespace vorn_lok::client::test_support
