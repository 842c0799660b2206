#pragma once
// The application's asset source: where widgets load files such as icons by path. The widget kit serves its
// embedded files through one; an application with files of its own layers its source over the kit's.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_qt {

class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // The bytes of the path, none when the source has no such file, or the load error. The bytes stay valid
    // while the source lives.
    virtual vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const = 0;
    // Every path that begins with the prefix, in the source's order.
    virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// Installs the application's asset source (before the widget kit starts).
void set_asset_source(std::shared_ptr<const AssetSource> source);
// The installed source; nullptr before set_asset_source.
const AssetSource* asset_source();

}  // namespace vorn_qt
