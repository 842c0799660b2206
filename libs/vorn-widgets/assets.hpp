#pragma once
// The kit's embedded files (fonts, icons, the world map), compiled into the program, and the asset source
// that serves them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-qt/asset_source.hpp"

namespace vorn_widgets {

struct AssetEntry {
    std::string_view path;                  // "icons/heading-3.svg"
    std::span<const std::byte> bytes;       // program data, never copied
    std::array<std::uint8_t, 32> digest;    // SHA-256 of the bytes
    std::optional<std::uint64_t> modified;  // file time at build, seconds since the Unix epoch
    std::optional<std::uint64_t> created;
};

class Assets final : public vorn_qt::AssetSource {
  public:
    // The entry of `path` ("\" read as "/"; exact, case-sensitive), or none.
    static const AssetEntry* entry(std::string_view path);
    // Every embedded path in byte order.
    static std::span<const std::string_view> paths();

    vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const override;
    std::vector<std::string> list(std::string_view prefix) const override;

    // One source that serves the kit's files first and then the application's own.
    static std::shared_ptr<const vorn_qt::AssetSource> before(
        std::shared_ptr<const vorn_qt::AssetSource> app);
};

// Registers the seven embedded fonts with Qt's font database.
vorn::Status register_embedded_fonts();
// The problems `source` has with the kit's files, in path order: "{path}: not found" or "{path}: {error}".
std::vector<std::string> check_asset_source(const vorn_qt::AssetSource& source);

}  // namespace vorn_widgets
