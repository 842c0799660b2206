// The release check's two JSON documents from the network: the first byte picks the latest-release
// record or the manifest; a manifest's version reads back the same from its text.
#include "fuzz.hpp"
#include "vorn-platform/update/records.hpp"

using namespace vorn_platform::update;

VORN_FUZZ_TARGET {
    if (size == 0) return 0;
    std::span<const std::uint8_t> body(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        (void)read_latest(body);
    } else if (auto manifest = read_manifest(body)) {
        auto again = semver::Version::parse(manifest->version.text());
        vorn_fuzz::check(again && *again == manifest->version,
                         "a manifest's version changes through its text");
    }
    return 0;
}
