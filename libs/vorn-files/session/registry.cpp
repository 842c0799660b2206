/*
 * Keys each open file by its canonical path together with its device and inode, and keeps those
 * keys in a list with one id per entry. An open check builds the key, searches the list, and only
 * then either reports the holder or appends an entry, so a check that fails leaves the registry as
 * it was. Renaming swaps the key under an id that stays the same.
 */
#include "vorn-files/session/registry.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;

namespace vorn_files::session::registry {

namespace {

constexpr std::string_view kTarget = "vorn_files::session::registry";

// Both calls need the file to exist, so a missing path fails here with the system's error before
// any entry is compared.
vorn::Result<RegistryKey> key_of(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return vorn::fail_errno(ec.value());
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return vorn::fail_errno(errno);
    return RegistryKey{stamp_of(st).file_id, std::move(canonical)};
}

}  // namespace

vorn::Result<std::optional<std::uint64_t>> registry_find(const std::vector<RegistryEntry>& entries,
                                                         const RegistryKey& key) {
    std::optional<vorn::Error> first_failure;
    for (const auto& entry : entries) {
        // Equal paths match without touching the disk, so an entry still matches when its file was
        // replaced by one with a new inode.
        if (entry.key.path == key.path) return entry.id;
        struct stat st {};
        if (::stat(entry.key.path.c_str(), &st) == 0) {
            // Uses the identity now found at the entry's path, not the stored one, which may
            // belong to a file since replaced.
            if (key.file_id && stamp_of(st).file_id == key.file_id) return entry.id;
        } else if (errno == ENOENT) {
            // The entry's file moved or went away: its stored identity still names it.
            if (entry.key.file_id && key.file_id && entry.key.file_id == key.file_id) return entry.id;
        } else if (!first_failure) {
            // Remembered rather than returned, because a later entry may still match.
            first_failure = vorn::Error::from_errno(errno);
        }
    }
    if (first_failure) return vorn::fail(*first_failure);
    return std::optional<std::uint64_t>();
}

vorn::Result<OpenCheck> registry_open_check(SessionRegistry& registry, const fs::path& path,
                                            bool allow_view) {
    auto key = key_of(path);
    if (!key) return vorn::fail(key.error());
    auto found = registry_find(registry.entries, *key);
    if (!found) return vorn::fail(found.error());
    if (*found && !allow_view) {
        vorn_platform::logging::info(kTarget, "sessions: {} is open as {}; focusing it", path.string(),
                                     **found);
        return Focus{**found};
    }
    // Ids only count up and removal does not give them back, so an old id cannot come to mean
    // another entry.
    std::uint64_t id = registry.next_id++;
    registry.entries.push_back(RegistryEntry{std::move(*key), id});
    if (*found) {
        vorn_platform::logging::info(kTarget, "sessions: {} also opens as read-only view {}", path.string(),
                                     id);
        return View{id};
    }
    return Opened{id};
}

void registry_remove(SessionRegistry& registry, std::uint64_t id) {
    std::erase_if(registry.entries, [id](const RegistryEntry& e) { return e.id == id; });
}

vorn::Status registry_rename(SessionRegistry& registry, std::uint64_t id, const fs::path& new_path) {
    // The key is built before the loop, so a failure changes no entry. An id that no entry holds
    // still ends in success.
    auto key = key_of(new_path);
    if (!key) return vorn::fail(key.error());
    for (auto& entry : registry.entries)
        if (entry.id == id) entry.key = *key;
    return {};
}

}  // namespace vorn_files::session::registry
