#pragma once
// The settings-file layer under the settings store: where the shared and the app settings files lie, reading
// and checking one, changing one key under the folder's file lock without losing what other processes wrote,
// and the typed record of the suite's shared settings.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"

namespace vorn_platform::settings {

// Settings objects keep the order their keys stand in the file.
using Json = nlohmann::ordered_json;

// `settings.json` in the app folder; a failure of kind other when the folder cannot be found.
vorn::Result<std::filesystem::path> app_settings_path(vorn::AppKind app);
// `settings.json` in the suite folder; a failure of kind other when the folder cannot be found.
vorn::Result<std::filesystem::path> shared_settings_path();

// Invalid data: "{path}: {message}".
vorn::Error settings_error(const std::filesystem::path& path, std::string_view message);

// The file's object; a missing file is an empty object. A file that is no JSON object or whose "version" is
// other than absent, 0 or 1 is refused with settings_error.
vorn::Result<Json> read_settings_object(const std::filesystem::path& path);

// The object in the written form: two-space indentation, no line break after the closing brace.
std::string written_form(const Json& object);

// A value as error texts show it: on one line without indentation, invalid UTF-8 replaced.
std::string compact(const Json& value);

// Sets key to value in the settings file at path (and "version" to 1) under the folder's `.settings.lock`,
// replacing the file by a rename; the rest of the file stays as it was.
vorn::Status update_settings_key(const std::filesystem::path& path, std::string_view key, const Json& value);

// A save that a newer one may supersede: the store's generation counter and the number this save was given.
struct SaveTicket {
    const std::atomic<std::uint64_t>& generation;
    std::uint64_t number;
};

// update_settings_key for the store's saves: true when it wrote, false (logging "settings: {} overtaken while
// waiting") when the generation moved on while it waited for the lock.
vorn::Result<bool> settings_writer(const std::filesystem::path& path, std::string_view key, const Json& value,
                                   std::optional<SaveTicket> ticket);

// An open descriptor on a lock file holding the exclusive flock; released (unlocked, closed) when dropped.
class HeldLock {
  public:
    explicit HeldLock(int fd) : fd_(fd) {}
    HeldLock(HeldLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

  private:
    int fd_;
};

// Waits as long as another holder keeps the lock.
vorn::Result<HeldLock> lock_file(const std::filesystem::path& path);
// None at once (busy) when another holder keeps the lock.
vorn::Result<std::optional<HeldLock>> try_lock_file(const std::filesystem::path& path);

enum class Appearance { System, Light, Dark };
enum class Language { System, EnUs, ZhCn };
enum class Motion { System, Reduce, Full };

// The typed record of the suite's shared settings file.
struct SharedSettings {
    Appearance appearance = Appearance::System;
    Language language = Language::System;
    Motion motion = Motion::System;
    bool check_updates = false;
    bool omarchy_sync = true;
    std::string author;  // trimmed
    bool operator==(const SharedSettings&) const = default;
};

// The first bad key fails with "settings: {} cannot be {}" (key, compact JSON of the value).
vorn::Result<SharedSettings> parse_shared_settings(const Json& object);
// shared_settings_path, read_settings_object, parse_shared_settings.
vorn::Result<SharedSettings> read_shared_settings();

namespace testing {
// Called after a write's temporary file was written and flushed, before it is renamed into place.
inline void (*after_temp_written)() = nullptr;
}  // namespace testing

}  // namespace vorn_platform::settings
