#pragma once
// The engine's lock files: while a program of the engine's family edits a document it keeps
// ".~lock.{name}#" beside it, one line of comma-separated fields ended by ";" (a backslash escapes the
// next character): the author's name, the system user, the host, the time and the profile's URL. An open
// reads the lock of the file it is about to load: another program's lock is reported with its holder, and
// a lock that our own engine left behind (its worker was killed) is removed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_office::open {

struct LockHolder {
    std::string name;  // the author name; may be empty
    std::string user;
    std::string host;
    std::string time;
    std::string profile;  // the holder's profile folder as a file URL
    bool operator==(const LockHolder&) const = default;
};

// ".~lock.{file name}#" in the document's folder.
std::filesystem::path lock_file_path(const std::filesystem::path& document);

// The fields of a lock file's text; none when it has fewer than five.
std::optional<LockHolder> parse_lock(std::string_view text);

// The holder of the document's lock; none without a readable lock file.
std::optional<LockHolder> read_lock(const std::filesystem::path& document);

// The lock names `profile`, our engine's profile folder, on this host.
bool held_by_profile(const LockHolder& holder, const std::filesystem::path& profile);

// Removes the document's lock when it is one that `profile` left; true when one was removed.
bool remove_own_lock(const std::filesystem::path& document, const std::filesystem::path& profile);

}  // namespace vorn_office::open
