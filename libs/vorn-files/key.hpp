#pragma once
// The recovery key: one 32-byte AES-256 key per user, kept as the secret of one item of the desktop key store
// (the Secret Service on the session bus), created once under a file lock that keeps two first starts from
// making two keys. Without a key store the process seals with a random key of its own. The key is never
// written to a file, a log line or a message.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_files::key {

using KeyBytes = std::array<std::uint8_t, 32>;

struct RecoveryKey {
    bool from_store = false;  // false: this process's own key, unreadable after it ends
    KeyBytes key{};
};

// What creating the key needs of a key store.
class KeyStore {
  public:
    virtual ~KeyStore() = default;
    // The item's secret; none when there is no item.
    virtual vorn::Result<std::optional<std::vector<std::uint8_t>>> key_store_get() = 0;
    virtual vorn::Status key_store_set(const KeyBytes& key) = 0;
};

// The desktop's Secret Service on the session bus: the item with service "VornOffice Recovery" and user
// "recovery-key", in the default collection. Secrets cross the bus only inside the service's encrypted
// transport ("dh-ietf1024-sha256-aes128-cbc-pkcs7"); a service that refuses it is no key store.
class SecretServiceStore final : public KeyStore {
  public:
    vorn::Result<std::optional<std::vector<std::uint8_t>>> key_store_get() override;
    vorn::Status key_store_set(const KeyBytes& key) override;
};

// The key of this process; the first call gets it (concurrent first calls wait for that one run), later
// calls return it at once. Never fails: without the key store it is this process's own key.
RecoveryKey recovery_key();

// The store's key, or a new one stored there, all under folder/".recovery-key.lock" (given up after 1 s of
// 20 ms retries while another process holds it).
vorn::Result<KeyBytes> load_or_create_recovery_key(KeyStore& store, const std::filesystem::path& folder);

// The home folder of the password database's entry for this user (not $HOME).
vorn::Result<std::filesystem::path> account_home();
// home/.local/share/VornOffice.
std::filesystem::path key_lock_dir(const std::filesystem::path& home);

namespace testing {
// Where recovery_key takes its lock when set (tests keep the account's home untouched).
inline std::optional<std::filesystem::path> lock_dir;
}  // namespace testing

}  // namespace vorn_files::key
