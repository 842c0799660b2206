#pragma once
// Which files the office window has open, so that opening one again focuses its tab. A file is the same when
// reached by its canonical path or by any other path to the same device and inode (a link, a hard link, a
// file moved after it was opened). Plain window state, changed on the UI thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-files/session/session.hpp"

namespace vorn_files::session::registry {

struct RegistryKey {
    std::optional<FileId> file_id;
    std::filesystem::path path;  // canonical
};

struct RegistryEntry {
    RegistryKey key;
    std::uint64_t id = 0;
};

struct SessionRegistry {
    std::vector<RegistryEntry> entries;  // in insertion order
    std::uint64_t next_id = 1;
};

struct Opened {
    std::uint64_t id;
};
struct Focus {
    std::uint64_t id;
};
struct View {
    std::uint64_t id;
};
using OpenCheck = std::variant<Opened, Focus, View>;

// Before a load: Focus (the holder's id, nothing added) when the file is open and allow_view is false; else a
// new entry with the next id: Opened, or View when the file was open already.
vorn::Result<OpenCheck> registry_open_check(SessionRegistry& registry, const std::filesystem::path& path,
                                            bool allow_view);
// The id of the first entry holding the key's file; an unreadable entry fails only when nothing matches.
vorn::Result<std::optional<std::uint64_t>> registry_find(const std::vector<RegistryEntry>& entries,
                                                         const RegistryKey& key);
void registry_remove(SessionRegistry& registry, std::uint64_t id);
// After a Save As: every entry with the id takes the new file's canonical path and identity.
vorn::Status registry_rename(SessionRegistry& registry, std::uint64_t id,
                             const std::filesystem::path& new_path);

}  // namespace vorn_files::session::registry
