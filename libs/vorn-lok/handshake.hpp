#pragma once
// The check a worker passes before its first request: the engine's version information held against the one
// build this program is made for, then a paint of a small red document that must show red pixels.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorn_lok::handshake {

// The engine build the handshake accepts, fixed when the program is built from the installed engine.
inline constexpr std::string_view kProductName = "LibreOffice";
std::string_view pinned_product_version();
std::string_view pinned_build_id();

// The document the worker paints for the render check; written as `lok-verify.fodt` into the profile folder.
inline constexpr std::string_view kCheckFileName = "lok-verify.fodt";
std::string_view check_document();

// One string member of a flat JSON object, read without a full JSON parser: none when the text is no flat
// object, the key is absent or its value is no string. The last of repeated keys counts.
std::optional<std::string> version_field(std::string_view json, std::string_view key);

// Why a version text is refused, or none when it names the pinned build.
std::optional<std::string> version_refusal(std::string_view version_text);

}  // namespace vorn_lok::handshake

namespace vorn_lok {

// Where a client's check stands: not run yet (holding the worker's profile folder), passed, or failed for
// good.
struct HandshakeState {
    struct Unchecked {
        std::filesystem::path profile;
    };
    struct Passed {};
    struct Failed {
        std::string text;
    };
    std::variant<Unchecked, Passed, Failed> state;
};

}  // namespace vorn_lok
