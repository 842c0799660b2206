#pragma once
// The release check and download: the address rule, GET with at most five redirects of its own, the
// latest-release record and the release manifest, the download into `updates` with stall detection and its
// SHA-256 proof, and the install steps that this platform does not build.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-platform/update/http.hpp"
#include "vorn-platform/update/records.hpp"
#include "vorn-platform/update/semver.hpp"

namespace vorn_platform::update {

// "linux-x86_64".
std::string platform_key();

// The forge's latest-release endpoint of the suite's repository (release server and owner are build
// settings).
std::string latest_release_endpoint();

// The address text with the user information of its authority left out, for messages.
std::string without_credentials(const std::string& url);

// The address rule: https, or plain http to localhost and loopback addresses only; no credentials. Gives the
// host.
vorn::Result<std::string> check_url(const std::string& url);

// GET, following at most 5 redirects itself, each target passing the address rule.
vorn::Result<std::unique_ptr<http::Response>> get_with_redirects(const http::Client& client,
                                                                 const std::string& url);

// The "browser_download_url" of the asset named exactly `asset_name` in the latest release.
vorn::Result<std::string> read_latest_release(const std::string& endpoint, const std::string& asset_name);

struct UpdateOffer {
    semver::Version version;
    std::string url;
    std::string sha256;
};

// An offer when the manifest's version is above the running one; none when nothing is newer.
vorn::Result<std::optional<UpdateOffer>> read_update_manifest(const semver::Version& running,
                                                              const std::string& manifest_url);

// (bytes written so far, total when announced)
using Progress = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

// The path of the verified file in `folder`; none when the stop flag ended it.
vorn::Result<std::optional<std::filesystem::path>> download_update(const UpdateOffer& offer,
                                                                   const std::filesystem::path& folder,
                                                                   const std::atomic<bool>& stop,
                                                                   std::chrono::milliseconds stall,
                                                                   const Progress& progress);

vorn::Status verify_download(const std::filesystem::path& path, const std::string& sha256);

// Whether the running executable lies under /usr, /opt, /app, /snap or /nix/store.
vorn::Result<bool> package_managed();
bool package_managed_path(const std::filesystem::path& executable);
// The nearest ancestor of the running executable whose extension is "app".
std::optional<std::filesystem::path> app_bundle_dir();

vorn::Status install_update(const std::filesystem::path& downloaded, const std::filesystem::path& app);
vorn::Status reopen_after_update(const std::filesystem::path& app);

}  // namespace vorn_platform::update
