#pragma once
// The two JSON documents of the release check: the forge's latest-release record and the release manifest.
// A record is an object (every field required, none twice, others ignored) or an array of its fields' values
// in table order; a reading failure names the first problem and its line and column.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-platform/update/semver.hpp"

namespace vorn_platform::update {

struct ReleaseAsset {
    std::string name;
    std::string browser_download_url;
};

struct Latest {
    std::string tag_name;
    std::vector<ReleaseAsset> assets;
};

struct ManifestAsset {
    std::string url;
    std::string sha256;
};

struct Manifest {
    semver::Version version;
    std::map<std::string, ManifestAsset> assets;  // by platform key; a key given twice keeps its last value
};

vorn::Result<Latest> read_latest(std::span<const std::uint8_t> body);
vorn::Result<Manifest> read_manifest(std::span<const std::uint8_t> body);

}  // namespace vorn_platform::update
