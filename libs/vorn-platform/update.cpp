// The logger's header comes before any Qt header, whose emit macro it must not see.
#include "vorn-platform/logging/logging.hpp"

#include "vorn-platform/update.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace vorn_platform::update {

namespace fs = std::filesystem;
using vorn::Error;
using vorn::ErrorKind;

namespace {

constexpr std::string_view kTarget = "vorn_platform::update";
// Counts redirects followed, not requests: up to six requests are sent, and a redirect in the
// sixth answer is the error.
constexpr int kMaxRedirects = 5;

// The authority of an address: from after "://" to the first "/", "?" or "#"; npos when there is no "://".
std::pair<std::size_t, std::size_t> authority_span(const std::string& url) {
    auto start = url.find("://");
    if (start == std::string::npos) return {std::string::npos, std::string::npos};
    start += 3;
    auto end = url.find_first_of("/?#", start);
    return {start, end == std::string::npos ? url.size() : end};
}

// For the small JSON texts: 30 seconds for the whole exchange and a body of at most 1 << 20 =
// 1048576 bytes. download_update sets up its own client, because a limit on the whole time would
// cut off a large but steady download.
http::Client text_client() {
    http::Client client;
    client.whole = std::chrono::seconds(30);
    client.connect = std::chrono::seconds(30);
    client.body_cap = 1 << 20;
    return client;
}

// One running digest. Call update any number of times, then hex once: hex finishes the context, so
// nothing can be added after it. The bytes may be split at any point without changing the result.
struct Sha256 {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Sha256() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(ctx); }
    void update(const void* data, std::size_t n) { EVP_DigestUpdate(ctx, data, n); }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx, digest, &n);
        std::string out;
        for (unsigned int i = 0; i < n; ++i) out += fmt::format("{:02x}", digest[i]);
        return out;
    }
};

// Letter case is ignored because hex writes lower case while a release may give upper case. The
// sizes are compared first, since std::equal reads as many characters of expected as computed has.
vorn::Status digest_matches(const std::string& computed, const std::string& expected) {
    bool same =
        computed.size() == expected.size() &&
        std::equal(computed.begin(), computed.end(), expected.begin(), [](char a, char b) {
            // The casts matter: tolower is undefined for a negative char other than EOF.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    if (!same)
        return vorn::fail(Error::invalid_data(
            fmt::format("the file has sha256 {}, the release says {}", computed, expected)));
    return {};
}

// The last segment of the download address's path; checked so that it stays inside the folder.
vorn::Result<std::string> file_name_of(const std::string& url) {
    std::string cut = url.substr(0, url.find_first_of("?#"));
    std::string name;
    if (auto scheme = cut.find("://"); scheme != std::string::npos) {
        auto path = cut.find('/', scheme + 3);
        if (path != std::string::npos) name = cut.substr(cut.rfind('/') + 1);
    }
    if (name.empty() || name == "." || name == ".." || name.find_first_of(":\\") != std::string::npos)
        return vorn::fail(Error::invalid_input(fmt::format("{} names no safe file", url)));
    return name;
}

}  // namespace

// The key into the manifest's assets, "linux-x86_64". It is fixed in the code and not read from
// the running machine.
std::string platform_key() { return fmt::format("{}-{}", "linux", "x86_64"); }

std::string latest_release_endpoint() {
    return fmt::format("{}/api/v1/repos/{}/VornOffice/releases/latest", VORN_RELEASE_SERVER,
                       VORN_RELEASE_OWNER);
}

// Makes an address fit for an error message. It works on the plain text, so it also serves
// addresses that the parser refuses.
std::string without_credentials(const std::string& url) {
    // The URL parser takes "https:/u:p@host" (any count of slashes after the scheme) as an authority with
    // user information too, so the authority here starts after every slash that follows the first colon.
    auto colon = url.find(':');
    if (colon == std::string::npos) return url;
    auto start = url.find_first_not_of("/\\", colon + 1);
    if (start == std::string::npos) return url;
    auto end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    if (end == start) return url;
    // Looks backwards from the end of the authority for the last at sign, so a password containing
    // one is removed whole. In "https:/u:p@host" the authority starts at 7 and the sign is at 10,
    // which leaves "https:/host". A sign in the path lies beyond end and is not considered.
    auto at = url.rfind('@', end - 1);
    if (at == std::string::npos || at < start) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// Returns the host of an acceptable address: https to any host, or http to this machine only.
// Messages use shown, never url, so a refused password isn't repeated in them.
vorn::Result<std::string> check_url(const std::string& url) {
    std::string shown = without_credentials(url);
    std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
    // Unknown schemes are let through the parser so that they end in the clearer "is not https"
    // below. A missing host is likewise tolerated here and reported further down.
    CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK && rc != CURLUE_NO_HOST)
        return vorn::fail(Error::invalid_input(fmt::format("{} is not a URL", shown)));

    auto [start, end] = authority_span(url);
    bool at_sign = start != std::string::npos && url.find('@', start) < end;
    char* user = nullptr;
    if (rc == CURLUE_OK && curl_url_get(parsed.get(), CURLUPART_USER, &user, 0) == CURLUE_OK) {
        curl_free(user);
        at_sign = true;
    }
    if (at_sign) return vorn::fail(Error::invalid_input(fmt::format("{} carries credentials", shown)));

    char* host_part = nullptr;
    // Addresses the parser accepts without "://" are refused as well, since get_with_redirects
    // relies on authority_span to resolve redirects.
    if (rc == CURLUE_NO_HOST || start == std::string::npos || start == end ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host_part, 0) != CURLUE_OK)
        return vorn::fail(Error::invalid_input(fmt::format("{} has no host", shown)));
    std::string host(host_part);
    curl_free(host_part);
    if (host.empty()) return vorn::fail(Error::invalid_input(fmt::format("{} has no host", shown)));

    char* scheme_part = nullptr;
    // scheme_part stays null if the call fails; the scheme is then empty and the address is
    // refused. curl_free accepts null.
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme_part, 0);
    std::string scheme = scheme_part ? scheme_part : "";
    curl_free(scheme_part);
    if (scheme == "https") return host;

    // The parser keeps the brackets of an IPv6 host, but inet_pton wants the bare form: "[::1]"
    // becomes "::1".
    std::string bare =
        host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    in_addr v4{};
    in6_addr v6{};
    bool loopback = bare == "localhost" ||
                    (inet_pton(AF_INET, bare.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
                    (inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
    if (scheme == "http" && loopback) return host;
    return vorn::fail(Error::invalid_input(fmt::format("{} is not https", shown)));
}

// Follows redirects one request at a time so that check_url sees every address before it is
// contacted; an https address can't lead on to plain http on another host. The response comes back
// with its body unread, for the caller to take with read_all or next.
vorn::Result<std::unique_ptr<http::Response>> get_with_redirects(const http::Client& client,
                                                                 const std::string& url) {
    std::string current = url;
    for (int hop = 0;; ++hop) {
        if (auto checked = check_url(current); !checked) return vorn::fail(checked.error());
        auto response = http::send_get(client, current);
        if (!response)
            return vorn::fail(std::move(response.error()).context(fmt::format("cannot fetch {}", current)));
        long status = (*response)->status();
        if (status >= 400)
            return vorn::fail(Error::other(fmt::format("the server answered {}", status))
                                  .context(fmt::format("cannot fetch {}", current)));
        if (status < 300 || status > 399) return response;

        const auto& location = (*response)->location();
        // Control characters and bytes above 0x7e are refused before the location becomes part of
        // an address or of a message.
        bool printable = location && std::all_of(location->begin(), location->end(), [](char c) {
                             return c == '\t' || (c >= 0x20 && c <= 0x7e);
                         });
        if (!printable)
            return vorn::fail(Error::invalid_data(fmt::format("{} redirects without a location", current)));
        std::string next = *location;
        if (next.starts_with("/")) {
            auto [start, end] = authority_span(current);
            next = current.substr(0, end) + next;
        }
        if (hop == kMaxRedirects) return vorn::fail(Error::other("too many redirects"));
        current = next;
    }
}

// Finds the address of one asset in the newest release. The name must match exactly, and the first
// match wins if a name occurs twice.
vorn::Result<std::string> read_latest_release(const std::string& endpoint, const std::string& asset_name) {
    auto response = get_with_redirects(text_client(), endpoint);
    if (!response) return vorn::fail(response.error());
    auto body = (*response)->read_all();
    if (!body) return vorn::fail(std::move(body.error()).context("cannot read the latest release"));
    auto latest = read_latest(*body);
    if (!latest) return vorn::fail(std::move(latest.error()).context("the latest release is not valid"));
    for (const auto& asset : latest->assets)
        if (asset.name == asset_name) return asset.browser_download_url;
    return vorn::fail(
        Error(ErrorKind::NotFound, fmt::format("release {} has no {}", latest->tag_name, asset_name)));
}

// An offer means a strictly newer version and an empty optional means none; a failure is logged
// here and also returned.
vorn::Result<std::optional<UpdateOffer>> read_update_manifest(const semver::Version& running,
                                                              const std::string& manifest_url) {
    // Checked before the log line, so an address carrying credentials never reaches the log.
    if (auto checked = check_url(manifest_url); !checked) return vorn::fail(checked.error());
    logging::info(kTarget, "update check: asking {}", manifest_url);
    // Gathers all steps that can fail, so that one place below logs the failure whichever step it
    // came from.
    auto fetch = [&]() -> vorn::Result<UpdateOffer> {
        auto response = get_with_redirects(text_client(), manifest_url);
        if (!response) return vorn::fail(response.error());
        auto body = (*response)->read_all();
        if (!body) return vorn::fail(std::move(body.error()).context("cannot read the update manifest"));
        auto manifest = read_manifest(*body);
        if (!manifest)
            return vorn::fail(std::move(manifest.error()).context("the update manifest is not valid"));
        auto asset = manifest->assets.find(platform_key());
        // Looked up before the versions are compared, so a manifest without a build for this
        // platform is an error even when its version is not newer.
        if (asset == manifest->assets.end())
            return vorn::fail(Error(
                ErrorKind::NotFound,
                fmt::format("release {} has no build for {}", manifest->version.text(), platform_key())));
        if (auto checked = check_url(asset->second.url); !checked) return vorn::fail(checked.error());
        return UpdateOffer{manifest->version, asset->second.url, asset->second.sha256};
    };
    auto offer = fetch();
    if (!offer) {
        logging::warn(kTarget, "update check: {} failed: {}", manifest_url, offer.error().message);
        return vorn::fail(offer.error());
    }
    if (offer->version > running) {
        logging::info(kTarget, "update check: {} offers {}", manifest_url, offer->version.text());
        return std::optional<UpdateOffer>(std::move(*offer));
    }
    logging::info(kTarget, "update check: {} has nothing newer than {}", manifest_url, running.text());
    return std::optional<UpdateOffer>();
}

// Downloads into a ".part" file beside the target, hashing as it goes, and renames only when the
// digest matches. The result is the final path, an empty optional after a stop, or an error; in
// the last two cases the part file is removed. The folder must already exist.
vorn::Result<std::optional<fs::path>> download_update(const UpdateOffer& offer, const fs::path& folder,
                                                      const std::atomic<bool>& stop,
                                                      std::chrono::milliseconds stall,
                                                      const Progress& progress) {
    if (auto checked = check_url(offer.url); !checked) return vorn::fail(checked.error());
    auto name = file_name_of(offer.url);
    if (!name) return vorn::fail(name.error());
    const fs::path final_path = folder / *name;
    // In the same folder as the target, so the rename stays on one file system and replaces any
    // earlier file in a single step.
    const fs::path part = folder / (*name + ".part");
    const std::string version = offer.version.text();
    logging::info(kTarget, "update download: {} from {}", version, offer.url);

    int fd = -1;
    // Resets fd so that a second call does nothing. A failed rename needs this: the file is closed
    // by then, and remove_part closes again.
    auto close_part = [&] {
        if (fd >= 0) ::close(fd);
        fd = -1;
    };
    // Closes first, then removes. A part file that was never created is no error, because
    // fs::remove reports a missing file without setting ec.
    auto remove_part = [&]() -> vorn::Status {
        close_part();
        std::error_code ec;
        fs::remove(part, ec);
        if (ec)
            return vorn::fail(Error::from_errno(ec.value(), fmt::format("cannot remove {}", part.string())));
        return {};
    };

    // The download itself: the verified path, or none on a stop.
    auto attempt = [&]() -> vorn::Result<std::optional<fs::path>> {
        http::Client client;
        client.connect = std::chrono::seconds(15);
        client.head = std::chrono::seconds(15);
        client.stall = stall;
        // The suffix makes this a 64-bit shift; 4 << 30 does not fit in an int.
        client.body_cap = 4ull << 30;
        auto response = get_with_redirects(client, offer.url);
        if (!response) return vorn::fail(response.error());
        const std::optional<std::uint64_t> total = (*response)->content_length();

        // O_TRUNC drops whatever an earlier run left behind: a download starts from the first byte
        // and is not resumed, which the digest over the whole body needs.
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return vorn::fail(Error::from_errno(errno, fmt::format("cannot create {}", part.string())));
        Sha256 digest;
        std::uint64_t count = 0;
        while (true) {
            // Waits at most 100 ms at a time so that stop is noticed quickly even when no data
            // arrives. Once the end has been received stop is no longer looked at, and the file is
            // completed.
            http::Received got = (*response)->next(std::chrono::milliseconds(100));
            if (std::holds_alternative<http::Waiting>(got)) {
                if (stop) return std::optional<fs::path>();
                continue;
            }
            if (auto* e = std::get_if<Error>(&got)) {
                if (e->kind == ErrorKind::TimedOut)
                    return vorn::fail(Error(
                        ErrorKind::TimedOut,
                        fmt::format("the download stalled: no data for {}", http::short_duration(stall))));
                return vorn::fail(Error(e->kind, e->message).context("the download was interrupted"));
            }
            if (std::holds_alternative<http::End>(got)) break;
            auto& chunk = std::get<std::vector<std::uint8_t>>(got);
            digest.update(chunk.data(), chunk.size());
            // write may take only part of the chunk, so the rest is offered again from done. An
            // interrupted call is repeated; a result of 0 sets no errno and is reported as a full
            // disk.
            for (std::size_t done = 0; done < chunk.size();) {
                ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0)
                    return vorn::fail(Error::from_errno(n < 0 ? errno : ENOSPC,
                                                        fmt::format("cannot write {}", part.string())));
                done += static_cast<std::size_t>(n);
            }
            count += chunk.size();
            if (progress) progress(count, total);
            if (stop) return std::optional<fs::path>();
        }
        // Flushed before the rename, so that after a crash the final name doesn't stand for
        // contents that never reached the disk.
        if (::fsync(fd) != 0)
            return vorn::fail(Error::from_errno(errno, fmt::format("cannot flush {}", part.string())));
        if (auto same = digest_matches(digest.hex(), offer.sha256); !same) return vorn::fail(same.error());
        close_part();
        if (::rename(part.c_str(), final_path.c_str()) != 0)
            return vorn::fail(
                Error::from_errno(errno, fmt::format("cannot move {} into place", part.string())));
        return std::optional<fs::path>(final_path);
    };

    auto outcome = attempt();
    if (outcome && *outcome) {
        logging::info(kTarget, "update download: {} saved to {}", version, (*outcome)->string());
        return outcome;
    }
    if (outcome) {
        logging::info(kTarget, "update download: {} cancelled", version);
        // After a stop nothing else has gone wrong, so a part file that can't be removed becomes
        // the result. After a failure it is only logged, and the caller gets the original error.
        if (auto removed = remove_part(); !removed) return vorn::fail(removed.error());
        return outcome;
    }
    logging::warn(kTarget, "update download: {} failed: {}", version, outcome.error().message);
    if (auto removed = remove_part(); !removed)
        logging::warn(kTarget, "update download: {}", removed.error().message);
    return outcome;
}

// Hashes a file already on disk in blocks, so its size doesn't affect memory use.
vorn::Status verify_download(const fs::path& path, const std::string& sha256) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return vorn::fail(Error::from_errno(errno, fmt::format("cannot open {}", path.string())));
    Sha256 digest;
    std::array<char, 65536> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and sets the fail state, yet its bytes count. A
        // file of 100000 bytes gives 65536 and then 34464, which is why gcount is used and not the
        // buffer size.
        digest.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets only eof and fail; bad marks a real read error, which must not pass as
    // a shorter file.
    if (in.bad()) return vorn::fail(Error::from_errno(errno, fmt::format("cannot read {}", path.string())));
    return digest_matches(digest.hex(), sha256);
}

bool package_managed_path(const fs::path& executable) {
    for (const char* prefix : {"/usr", "/opt", "/app", "/snap", "/nix/store"}) {
        fs::path p(prefix);
        // Compares whole path components, not characters: "/usr/bin/x" lies under "/usr", while
        // "/usrlocal/x" does not. The prefix matches when all its components are used up.
        auto [end, rest] = std::mismatch(p.begin(), p.end(), executable.begin(), executable.end());
        if (end == p.end()) return true;
    }
    return false;
}

vorn::Result<bool> package_managed() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return vorn::fail(Error(ErrorKind::NotFound, "cannot find the running executable"));
    return package_managed_path(exe);
}

std::optional<fs::path> app_bundle_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    // Climbs from the executable's folder and returns the nearest one ending in ".app": for
    // "/a/X.app/b/exe" it tries "/a/X.app/b", then returns "/a/X.app". The root has no relative
    // part, which ends the loop.
    for (fs::path p = exe.parent_path(); p.has_relative_path(); p = p.parent_path())
        if (p.extension() == ".app") return p;
    return std::nullopt;
}

// Touches neither path and fails every time, as does reopen_after_update, so callers must be ready
// for Unsupported.
vorn::Status install_update(const fs::path&, const fs::path&) {
    return vorn::fail(ErrorKind::Unsupported, "installing updates is not built for this platform");
}

vorn::Status reopen_after_update(const fs::path&) {
    return vorn::fail(ErrorKind::Unsupported, "reopening after an update is not built for this platform");
}

}  // namespace vorn_platform::update
