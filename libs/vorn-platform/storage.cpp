/*
 * Creates temporary files that are deleted unless renamed into place, measures and clears an app's
 * log and recovery folder, and reads the recovery limits from its settings. The log is emptied at
 * once, whereas clearing recovery only leaves a marker file. clear_recovery_if_asked later finds
 * that marker, deletes the folder and removes the marker last. Failures come back to the caller as
 * a Result or Status; only a failure of the system's randomness stops the program.
 */
#include "vorn-platform/storage.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/settings.hpp"

namespace fs = std::filesystem;

namespace vorn_platform::storage {

namespace {

constexpr std::string_view kTarget = "vorn_platform::storage";
// Tries of temp_file_in before it gives up on finding a free name.
constexpr int kTempTries = 1 << 16;

vorn::Error os_error(int code) { return vorn::Error::from_errno(code); }
vorn::Error os_error(const std::error_code& ec) { return vorn::Error::from_errno(ec.value()); }

vorn::Error at_path(vorn::Error e, const fs::path& path) {
    e.message += " at path " + path.string();
    return e;
}

vorn::Result<fs::path> app_folder(vorn::AppKind app) {
    auto folder = app_data_dir(app);
    // Whatever kind the failure had, callers see ErrorKind::Other with the same message.
    if (!folder) return vorn::fail(vorn::ErrorKind::Other, folder.error().message);
    return folder;
}

// Whether path exists (following links, as a marker written by us is a plain file).
vorn::Result<bool> marker_exists(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    // Only ENOENT means no. Another failure, such as a folder that may not be searched, is passed
    // on rather than taken for a missing marker.
    if (errno == ENOENT) return false;
    return vorn::fail(os_error(errno));
}

}  // namespace

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
    // A moved-from path has no specified value. Cleared, and with descriptor -1, the source's
    // discard does nothing, so the file has one owner that deletes it.
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() { discard(); }

// Can be called repeatedly; after persist the path is empty, so only the descriptor is closed.
void TempFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

vorn::Status TempFile::write_all(std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return vorn::fail(os_error(errno));
        // Without this case a write that makes no progress would repeat forever.
        if (w == 0) return vorn::fail(vorn::ErrorKind::WriteZero, "failed to write whole buffer");
        p += w;
        n -= static_cast<size_t>(w);
    }
    return {};
}

vorn::Status TempFile::sync() {
    if (::fsync(fd_) != 0) return vorn::fail(os_error(errno));
    return {};
}

// Replaces an existing target in one step, but only within one file system. It does not sync, so a
// caller that needs the bytes on disk before the rename calls sync first. On failure the path is
// kept and the destructor still deletes the temporary file.
vorn::Status TempFile::persist(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return vorn::fail(os_error(errno));
    path_.clear();
    return {};
}

std::string temp_name(std::string_view prefix, std::size_t random_chars, std::string_view suffix) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Bytes from 248 up are drawn again, so that each of the 62 characters is equally likely.
    constexpr unsigned kUnbiased = 248;
    std::string name(prefix);
    unsigned char pool[64];
    size_t left = 0;
    while (name.size() < prefix.size() + random_chars) {
        // A short read is fine: `left` counts the bytes received, and they are used from the last
        // to the first.
        if (left == 0) {
            ssize_t got = ::getrandom(pool, sizeof pool, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) vorn::contract_stop("system randomness failed");
            left = static_cast<size_t>(got);
        }
        unsigned char c = pool[--left];
        // 248 is 4 times 62, so each index comes from exactly four bytes: 0, 62, 124 and 186 all
        // give 'A', and 247 gives index 61, '9'.
        if (c < kUnbiased) name += kAlphabet[c % kAlphabet.size()];
    }
    name += suffix;
    return name;
}

vorn::Result<TempFile> temp_file_in(const fs::path& folder_in, std::string_view prefix,
                                    std::string_view suffix, std::size_t random_chars, unsigned mode) {
    std::error_code ec;
    // Made absolute so that a later change of the working directory cannot point the unlink or
    // rename at another place.
    const fs::path folder = folder_in.is_absolute() ? folder_in : fs::absolute(folder_in, ec);
    if (ec) return vorn::fail(at_path(os_error(ec), folder_in));
    // Without random characters each try would produce the same name.
    const int tries = random_chars == 0 ? 1 : kTempTries;
    for (int attempt = 0; attempt < tries; ++attempt) {
        fs::path path = folder / temp_name(prefix, random_chars, suffix);
        // O_EXCL refuses a name that exists, even as a dangling link, so a TempFile never takes
        // over and later deletes a file it did not create.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return TempFile(fd, std::move(path));
        if ((errno == EEXIST || errno == EADDRINUSE) && random_chars != 0) continue;
        // Only a fixed name gets here; it ends in the same AlreadyExists error as running out of
        // tries.
        if (errno == EEXIST) break;
        return vorn::fail(at_path(os_error(errno), folder));
    }
    return vorn::fail(
        at_path(vorn::Error(vorn::ErrorKind::AlreadyExists, "too many temporary files exist"), folder));
}

std::string_view display_name(StorageKind kind) { return kind == StorageKind::Log ? "Log" : "Recovery"; }

std::string_view entry_name(StorageKind kind) { return kind == StorageKind::Log ? "vorn.log" : "recovery"; }

// For Recovery this gives ".clear-recovery", which lies beside the "recovery" folder and so is not
// deleted with it.
std::string marker_name(StorageKind kind) { return ".clear-" + std::string(entry_name(kind)); }

// Links count with their own size and are not followed, so a link cycle cannot trap the recursion.
// Folders add only their content: files of 10 and 20 bytes beside an empty subfolder give 30. A
// path that does not exist counts as 0.
vorn::Result<std::uint64_t> path_size(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return 0;
        return vorn::fail(os_error(errno));
    }
    if (!S_ISDIR(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return vorn::fail(os_error(ec));
    std::uint64_t total = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        auto size = path_size(it->path());
        if (!size) return size;
        total += *size;
    }
    // A failed increment turns the iterator into the end one and leaves the loop; without this
    // check a partial sum would pass as the total.
    if (ec) return vorn::fail(os_error(ec));
    return total;
}

vorn::Result<Usage> storage_item_usage(const fs::path& app_folder, StorageKind kind) {
    auto size = path_size(app_folder / entry_name(kind));
    if (!size) return vorn::fail(size.error());
    return Usage{kind, *size};
}

vorn::Result<std::vector<Usage>> storage_usage(vorn::AppKind app) {
    auto folder = app_folder(app);
    if (!folder) return vorn::fail(folder.error());
    std::vector<Usage> usage;
    for (StorageKind kind : {StorageKind::Log, StorageKind::Recovery}) {
        auto item = storage_item_usage(*folder, kind);
        if (!item) return vorn::fail(item.error());
        usage.push_back(*item);
    }
    return usage;
}

vorn::Status clear_storage(vorn::AppKind app, StorageKind kind) {
    auto folder = app_folder(app);
    if (!folder) return vorn::fail(folder.error());
    if (kind == StorageKind::Recovery) {
        fs::path marker = *folder / marker_name(kind);
        // Only the marker's existence counts, so asking twice has the same effect as asking once.
        int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return vorn::fail(os_error(errno));
        ::close(fd);
        logging::info(kTarget, "storage: {} clears at the next start", display_name(kind));
        return {};
    }
    fs::path log = *folder / entry_name(kind);
    // Truncated in place, so a descriptor already open on the log keeps referring to the file of
    // that name. Without O_CREAT a missing log is an error.
    int fd = ::open(log.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return vorn::fail(os_error(errno));
    int rc = ::ftruncate(fd, 0);
    // Saved at once, since close may overwrite errno.
    int code = errno;
    ::close(fd);
    if (rc != 0) return vorn::fail(os_error(code));
    logging::info(kTarget, "storage: {} cleared", display_name(kind));
    return {};
}

vorn::Result<bool> clear_pending(vorn::AppKind app, StorageKind kind) {
    auto folder = app_folder(app);
    if (!folder) return vorn::fail(folder.error());
    return marker_exists(*folder / marker_name(kind));
}

vorn::Status clear_recovery_if_asked(vorn::AppKind app) {
    auto folder = app_folder(app);
    if (!folder) return vorn::fail(folder.error());
    fs::path marker = *folder / marker_name(StorageKind::Recovery);
    auto asked = marker_exists(marker);
    if (!asked) return vorn::fail(asked.error());
    if (!*asked) return {};
    std::error_code ec;
    // A folder that does not exist is no error here, so a marker without recovery data is simply
    // used up.
    fs::remove_all(*folder / entry_name(StorageKind::Recovery), ec);
    if (ec) return vorn::fail(os_error(ec));
    // Last, so that a removal that fails halfway leaves the marker and the next call tries again.
    if (::unlink(marker.c_str()) != 0) return vorn::fail(os_error(errno));
    logging::info(kTarget, "storage: {} cleared as asked", display_name(StorageKind::Recovery));
    return {};
}

namespace {

// An integer of the accepted kind (no fraction, no exponent, not negative) within [low, high].
vorn::Result<std::uint64_t> recovery_limit(const settings::Json& recovery, const char* key, std::uint64_t low,
                                           std::uint64_t high) {
    // A value that is no object, a missing key and a number out of range all end in the one error
    // below, which quotes the whole recovery value.
    if (recovery.is_object()) {
        auto it = recovery.find(key);
        if (it != recovery.end() && it->is_number_unsigned()) {
            auto n = it->get<std::uint64_t>();
            if (n >= low && n <= high) return n;
        }
    }
    return vorn::fail(vorn::ErrorKind::InvalidData,
                      fmt::format("settings: recovery {} cannot be {}", key, settings::compact(recovery)));
}

}  // namespace

vorn::Result<RecoveryLimits> read_recovery_limits(vorn::AppKind app) {
    auto path = settings::app_settings_path(app);
    if (!path) return vorn::fail(path.error());
    auto object = settings::read_settings_object(*path);
    if (!object) return vorn::fail(object.error());
    auto recovery = object->find("recovery");
    // Defaults apply only when the entry is absent as a whole. Once present it needs both keys:
    // {"keep": 5} fails for want of "megabytes", and a "keep" of 0 or 101 fails as well.
    if (recovery == object->end()) return RecoveryLimits{};
    auto keep = recovery_limit(*recovery, "keep", 1, 100);
    if (!keep) return vorn::fail(keep.error());
    auto megabytes = recovery_limit(*recovery, "megabytes", 1, 4096);
    if (!megabytes) return vorn::fail(megabytes.error());
    return RecoveryLimits{*keep, *megabytes};
}

}  // namespace vorn_platform::storage
