/*
 * Saves timed copies of a tab's content, lists them, restores them and prunes old ones, with the
 * file names in `points/` as the sole index. A write checks size and the running flag, saves one
 * plain or sealed point under its stem, then prunes. Listing turns names back into stems, newest
 * first, and read_point builds a record for each, which restore_point takes to fill a new file.
 * Sealing and opening must agree on the byte layout and on the sizes set out in the constants
 * below. The running flag lives in the caller's RecoveryFolder, so it guards that record and not
 * the folder on disk.
 */
#include "vorn-files/recovery.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "vorn-files/save.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;

namespace vorn_files::recovery {

namespace {

constexpr std::string_view kTarget = "vorn_files::recovery";
namespace logging = vorn_platform::logging;

constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
constexpr std::size_t kHeader = 5;  // cursor flag, u32 cursor length
// What sealing adds to cursor and content: 12 + 5 + 16 = 33 bytes. The size check in
// write_recovery_point relies on it matching what seal_point writes.
constexpr std::size_t kSealedExtra = kNonce + kHeader + kTag;
// The names one stem can own. Removal and the size total both walk this list, so a new companion
// file has to be added here to be deleted and counted.
constexpr std::string_view kPointExtensions[] = {".cursor", ".history", ".bin", ".enc"};

fs::path points_of(const RecoveryFolder& f) { return f.folder / "points"; }
fs::path point_file(const RecoveryFolder& f, Stem stem, std::string_view ext) {
    return points_of(f) / (stem_text(stem) + std::string(ext));
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Reports false for ENOENT alone. Other failures, such as a denied directory, come back as errors,
// so read_point does not take an unreachable ".enc" for a missing one and go on to the plain
// files.
vorn::Result<bool> file_exists(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    return vorn::fail_errno(errno);
}

Stem stem_of(SystemTime t) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return static_cast<Stem>(static_cast<std::uint64_t>(ns));
}

// Reverses stem_of for the stems it makes, by way of the low 64 bits of the stem.
SystemTime time_of(Stem stem) {
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<std::uint64_t>(stem)))));
}

// Clamps a clock before 1970 to 0. Cast directly, -5 ns would become 2^64 - 5 and make nearly all
// points look too old; with 0 the age rule in prune_points removes nothing.
Stem now_stem(SystemTime now) {
    auto since = now.time_since_epoch();
    return since.count() < 0 ? 0 : stem_of(now);
}

// The content part of a bundle (after its header and cursor).
vorn::Result<std::string_view> bundle_content(std::string_view bundle) {
    if (bundle.size() < kHeader) return vorn::fail(vorn::ErrorKind::InvalidData, "a short sealed bundle");
    std::uint32_t len = 0;
    // The length is little-endian in bytes 1 to 4: 2C 01 00 00 gives 0x012C = 300. The cast
    // through unsigned char keeps bytes above 0x7F from being sign-extended into the higher bits.
    for (int i = 0; i < 4; ++i)
        len |= static_cast<std::uint32_t>(static_cast<unsigned char>(bundle[1 + i])) << (8 * i);
    if (bundle[0] == 0) len = 0;
    // The subtraction cannot wrap because the size was checked against kHeader above. Comparing
    // this way also avoids adding to a length read from the file.
    if (len > bundle.size() - kHeader)
        return vorn::fail(vorn::ErrorKind::InvalidData, "a short sealed bundle");
    // For a 4-byte cursor this skips 5 + 4 = 9 bytes. The view points into the caller's bundle,
    // which has to outlive it and must not be wiped before the content is used.
    return bundle.substr(kHeader + len);
}

vorn::Status create_restore_target(const fs::path& target, int& fd, mode_t mode) {
    // O_EXCL makes the existence check and the creation one step, so a file that appears in
    // between is not overwritten. On success the caller owns fd and has to close it.
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return vorn::fail(save::error_with_path(target, vorn::Error::from_errno(errno)));
    return {};
}

// A write may take fewer bytes than asked, so the rest is offered again until nothing is left.
// Interrupted calls are repeated, and a write of 0 bytes counts as a failure because looping on it
// might never end. Empty input succeeds without a call.
vorn::Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return vorn::fail_errno(errno);
        if (w == 0) return vorn::fail(vorn::ErrorKind::WriteZero, "failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    return {};
}

}  // namespace

// Takes count and size from the limits, with megabytes turned into bytes (1 gives 1048576), while
// max_age keeps its default of seven days. The new record starts with running false.
RecoveryFolder recovery_folder(fs::path folder, const vorn_platform::storage::RecoveryLimits& limits,
                               const std::optional<KeyBytes>& key) {
    RecoveryFolder f;
    f.folder = std::move(folder);
    f.keep = limits.keep;
    f.cap = limits.megabytes * 1048576ull;
    f.sealed = key.has_value();
    if (key) f.key = *key;
    return f;
}

std::string stem_text(Stem stem) {
    // The loop below yields no digits for 0, which would leave a file name without a stem.
    if (stem == 0) return "0";
    std::string digits;
    while (stem > 0) {
        digits += static_cast<char>('0' + static_cast<int>(stem % 10));
        stem /= 10;
    }
    // Digits come out lowest first: 120 is collected as "021" and turned round here.
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Accepts more spellings than stem_text produces: one leading '+' and leading zeros are allowed,
// so "5", "+5" and "05" all give 5. A stem from a listed name therefore need not lead back to the
// same file name.
std::optional<Stem> parse_stem(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    constexpr Stem kMax = ~Stem(0);
    Stem value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        unsigned d = static_cast<unsigned>(c - '0');
        // Tests for overflow before multiplying. The largest stem ends in 5, so that digit still
        // passes as the last one, while a 6 in its place makes the bound one smaller and is
        // refused.
        if (value > (kMax - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// Builds the whole file image in one buffer. GCM output is as long as its input, so the final size
// is known up front and each piece is encrypted straight into its place between nonce and tag.
vorn::Result<std::string> seal_point(const KeyBytes& key, std::optional<std::string_view> cursor,
                                     std::string_view content) {
    std::size_t cursor_len = cursor ? cursor->size() : 0;
    std::string out(kNonce + kHeader + cursor_len + content.size() + kTag, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh random nonce is drawn per call, since GCM loses its protection when a nonce repeats
    // under one key. getrandom may be interrupted or return fewer bytes than asked, so the loop
    // runs until all 12 are filled.
    for (std::size_t got = 0; got < kNonce;) {
        ssize_t n = ::getrandom(nonce + got, kNonce - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return vorn::fail(vorn::ErrorKind::Other, "system randomness failed");
        got += static_cast<std::size_t>(n);
    }
    // The flag tells a missing cursor from an empty one, as both have length 0.
    unsigned char header[kHeader] = {static_cast<unsigned char>(cursor ? 1 : 0)};
    for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<unsigned char>(cursor_len >> (8 * i));
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    auto* body = nonce + kNonce;
    int n = 0;
    // The bundle is encrypted piece by piece, so the content is never copied into a plaintext bundle.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &n, header, kHeader) == 1;
    body += n;
    if (ok && cursor_len > 0) {
        ok = EVP_EncryptUpdate(ctx.get(), body, &n, reinterpret_cast<const unsigned char*>(cursor->data()),
                               static_cast<int>(cursor_len)) == 1;
        body += n;
    }
    for (std::size_t done = 0; ok && done < content.size();) {
        // EVP lengths are int, so large content goes through in pieces of at most 1 GiB; 2.5 GiB
        // takes three calls.
        int chunk = static_cast<int>(std::min<std::size_t>(content.size() - done, 1 << 30));
        ok = EVP_EncryptUpdate(ctx.get(), body, &n,
                               reinterpret_cast<const unsigned char*>(content.data() + done), chunk) == 1;
        body += n;
        done += static_cast<std::size_t>(chunk);
    }
    // The tag can be read only after the final call. GCM has no padding, so that call adds no
    // bytes and body then stands at the last 16 bytes of the buffer, where the tag goes.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), body, &n) == 1;
    body += n;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, body) == 1;
    if (!ok) return vorn::fail(vorn::ErrorKind::Other, "sealing failed");
    return out;
}

// Reads the nonce from the first 12 bytes and the tag from the last 16, and decrypts what lies
// between. A wrong key and changed bytes give the same error, because the tag check cannot tell
// them apart.
vorn::Result<std::string> open_sealed_point(const KeyBytes& key, const fs::path& path) {
    auto file = save::read_file_bytes(path);
    if (!file) return vorn::fail(file.error());
    if (file->size() < kNonce) return vorn::fail(vorn::ErrorKind::InvalidData, "a short sealed point");
    const vorn::Error unreadable(vorn::ErrorKind::InvalidData, "the sealed point is unreadable");
    // Has to come before the subtraction below, which would wrap for a file under 28 bytes.
    // Exactly 28 bytes pass and give an empty bundle, so callers check the bundle's length
    // themselves.
    if (file->size() < kNonce + kTag) return vorn::fail(unreadable);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file->data());
    std::size_t body = file->size() - kNonce - kTag;
    std::string bundle(body, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bundle.data());
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) == 1;
    int n = 0;
    for (std::size_t done = 0; ok && done < body;) {
        int chunk = static_cast<int>(std::min<std::size_t>(body - done, 1 << 30));
        ok = EVP_DecryptUpdate(ctx.get(), out + done, &n, bytes + kNonce + done, chunk) == 1;
        done += static_cast<std::size_t>(chunk);
    }
    // The expected tag must be set before the final call, which does the comparison. The cast is
    // there because the control function takes a non-const pointer.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag,
                                   const_cast<unsigned char*>(bytes + kNonce + body)) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), out + body, &n) == 1;
    if (!ok) {
        // The updates have already written plaintext here before the tag was checked, so
        // unverified bytes are wiped and not handed out.
        OPENSSL_cleanse(bundle.data(), bundle.size());
        return vorn::fail(unreadable);
    }
    return bundle;
}

vorn::Result<std::vector<Stem>> list_point_stems(const RecoveryFolder& folder) {
    std::vector<Stem> stems;
    std::error_code ec;
    fs::directory_iterator it(points_of(folder), ec);
    if (ec) {
        // A tab without a `points` folder has no points yet, which is an empty list and not an
        // error.
        if (ec.value() == ENOENT) return stems;
        return vorn::fail_errno(ec.value());
    }
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Splits at the first dot, so "7.bin.tmp" has the extension "bin.tmp" and is passed over.
        // Names starting with a dot are skipped too, and a ".cursor" or ".history" file alone does
        // not make a point.
        auto dot = name.find('.');
        if (dot == std::string::npos || dot == 0) continue;
        std::string_view ext = std::string_view(name).substr(dot + 1);
        if (ext != "bin" && ext != "enc") continue;
        if (auto stem = parse_stem(std::string_view(name).substr(0, dot))) stems.push_back(*stem);
    }
    // A failed increment sets the iterator to the end and leaves the loop, so the error shows up
    // here; without this check a partial list would pass for a full one.
    if (ec) return vorn::fail_errno(ec.value());
    // Newest first, which lets prune_points take the oldest from the back. Sorting also puts equal
    // stems side by side, as std::unique needs; a stem with both ".bin" and ".enc" is then listed
    // once.
    std::sort(stems.begin(), stems.end(), std::greater<>());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    return stems;
}

vorn::Status remove_point(const RecoveryFolder& folder, Stem stem) {
    // Companion files go before ".bin" and ".enc". If an unlink fails on the way, the file that
    // makes the stem listed is still there and a later prune can try again.
    for (auto ext : kPointExtensions) {
        fs::path file = point_file(folder, stem, ext);
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) return vorn::fail_errno(errno);
    }
    return {};
}

vorn::Status prune_points(const RecoveryFolder& folder, SystemTime now) {
    const Stem now_ns = now_stem(now);
    const auto max_age = static_cast<Stem>(folder.max_age.count());
    // A stem still listed after its removal comes from a name that only parses to it ("+5.bin", "05.bin");
    // removing its stem again would never end, so it no longer counts.
    std::vector<Stem> removed;
    auto remove = [&](Stem stem) {
        removed.push_back(stem);
        return remove_point(folder, stem);
    };
    // Each round lists afresh and removes at most the oldest stem, by count, then age, then size,
    // until all three hold. With keep = 1 and the stems new, older, 6 ("0006.bin") and 5
    // ("+5.bin"), the rounds remove 5 and 6, which deletes nothing but sets them aside, then
    // older, and new remains.
    for (;;) {
        auto stems = list_point_stems(folder);
        if (!stems) return vorn::fail(stems.error());
        std::erase_if(*stems,
                      [&](Stem s) { return std::find(removed.begin(), removed.end(), s) != removed.end(); });
        if (stems->size() > folder.keep) {
            if (auto r = remove(stems->back()); !r) return r;
            continue;
        }
        if (stems->empty()) return {};
        Stem oldest = static_cast<std::uint64_t>(stems->back());
        // The values are unsigned, so a point dated after now would wrap to a huge age without the
        // first comparison. If the oldest point is young enough, the newer ones are too.
        if (now_ns >= oldest && now_ns - oldest > max_age) {
            if (auto r = remove(stems->back()); !r) return r;
            continue;
        }
        std::uint64_t total = 0;
        for (Stem stem : *stems) {
            for (auto ext : kPointExtensions) {
                struct stat st {};
                fs::path file = point_file(folder, stem, ext);
                if (::stat(file.c_str(), &st) == 0)
                    total += static_cast<std::uint64_t>(st.st_size);
                else if (errno != ENOENT)
                    return vorn::fail_errno(errno);
            }
        }
        if (total <= folder.cap) return {};
        if (auto r = remove(stems->back()); !r) return r;
    }
}

vorn::Result<std::optional<fs::path>> write_recovery_point(RecoveryFolder& folder, std::string_view content,
                                                           std::optional<std::string_view> cursor,
                                                           SystemTime now) {
    if (folder.running) {
        logging::info(kTarget, "recovery: a task is already running for {}", folder.folder.string());
        return std::optional<fs::path>();
    }
    // Checked before anything is written. With a cap of 1048576, content of that exact length
    // passes as a plain point, but sealed it comes to 1048609 and is refused.
    std::uint64_t size =
        (folder.sealed ? content.size() + kSealedExtra : content.size()) + (cursor ? cursor->size() : 0);
    if (size > folder.cap)
        return vorn::fail(vorn::ErrorKind::InvalidInput,
                          fmt::format("the recovery point exceeds its {} byte cap", folder.cap));
    folder.running = true;
    // The steps sit in a lambda so that its early returns all come back to the one place below
    // where running is cleared.
    auto written = [&]() -> vorn::Result<fs::path> {
        std::error_code ec;
        fs::create_directories(points_of(folder), ec);
        if (ec) return vorn::fail_errno(ec.value());
        // stem_of would turn a negative time into a very large stem that sorts as the newest.
        if (now.time_since_epoch().count() < 0)
            return vorn::fail(vorn::ErrorKind::InvalidData, "time before 1970");
        Stem stem = stem_of(now);
        if (folder.sealed) {
            auto sealed = seal_point(folder.key, cursor, content);
            if (!sealed) return vorn::fail(sealed.error());
            fs::path path = point_file(folder, stem, ".enc");
            if (auto w = save::atomic_save(path, *sealed, 0); !w) return vorn::fail(w.error());
            logging::info(kTarget, "recovery: a sealed point at {}", path.string());
            return path;
        }
        fs::path path = point_file(folder, stem, ".bin");
        if (auto w = save::atomic_save(path, content, 0); !w) return vorn::fail(w.error());
        // A sealed point carries its cursor inside the bundle; a plain one keeps it in a file of
        // its own. Without a cursor no file is made, and read_point takes the missing file as no
        // cursor.
        if (cursor) {
            if (auto w = save::atomic_save(point_file(folder, stem, ".cursor"), *cursor, 0); !w)
                return vorn::fail(w.error());
        }
        logging::info(kTarget, "recovery: a point at {}", path.string());
        return path;
    }();
    folder.running = false;
    if (!written) return vorn::fail(written.error());
    // An error from here on is returned although the new point is already on disk.
    if (auto r = prune_points(folder, now); !r) return vorn::fail(r.error());
    // The marker goes only after a point was saved and pruning succeeded. That it is not there is
    // the usual case.
    fs::path marker = folder.folder / ".discarded";
    if (::unlink(marker.c_str()) != 0 && errno != ENOENT) return vorn::fail_errno(errno);
    return std::optional<fs::path>(std::move(*written));
}

// Looks for ".enc" first, so a stem with both kinds of file is read as sealed. Getting the cursor
// of a sealed point means reading and decrypting the whole file.
vorn::Result<RecoveryPoint> read_point(const RecoveryFolder& folder, Stem stem) {
    const SystemTime time = time_of(stem);
    fs::path enc = point_file(folder, stem, ".enc");
    auto sealed = file_exists(enc);
    if (!sealed) return vorn::fail(sealed.error());
    if (*sealed) {
        // Without a key the point is still reported, with no cursor and without opening the file;
        // restore_point later refuses it.
        if (!folder.sealed) return RecoveryPoint{enc, std::nullopt, time, false, true};
        auto bundle = open_sealed_point(folder.key, enc);
        if (!bundle) return vorn::fail(bundle.error());
        // Guards the access to the flag byte below.
        if (bundle->empty()) return vorn::fail(vorn::ErrorKind::InvalidData, "a short sealed bundle");
        std::optional<std::string> cursor;
        if ((*bundle)[0] != 0) {
            auto content = bundle_content(*bundle);
            if (!content) return vorn::fail(content.error());
            // The cursor is what lies between header and content: a bundle of 300009 bytes with
            // 300000 of content leaves 300009 - 5 - 300000 = 4. It is copied out, so the bundle
            // can be wiped afterwards.
            std::string text = bundle->substr(kHeader, bundle->size() - kHeader - content->size());
            if (!vorn_ipc::is_utf8(text))
                return vorn::fail(vorn::ErrorKind::InvalidData, "cursor is no text");
            cursor = std::move(text);
        }
        OPENSSL_cleanse(bundle->data(), bundle->size());
        return RecoveryPoint{enc, std::move(cursor), time, false, true};
    }
    std::optional<std::string> cursor;
    auto text = save::read_file_bytes(point_file(folder, stem, ".cursor"));
    if (text) {
        if (!vorn_ipc::is_utf8(*text))
            return vorn::fail(vorn::ErrorKind::InvalidData, "stream did not contain valid UTF-8");
        cursor = std::move(*text);
    } else if (text.error().kind != vorn::ErrorKind::NotFound) {
        return vorn::fail(text.error());
    }
    auto history = file_exists(point_file(folder, stem, ".history"));
    if (!history) return vorn::fail(history.error());
    return RecoveryPoint{point_file(folder, stem, ".bin"), std::move(cursor), time, *history, false};
}

// Fails as a whole only when the folder cannot be listed; the order of the stems is kept.
vorn::Result<std::vector<RecoveryPoint>> list_points(const RecoveryFolder& folder) {
    auto stems = list_point_stems(folder);
    if (!stems) return vorn::fail(stems.error());
    std::vector<RecoveryPoint> points;
    for (Stem stem : *stems) {
        auto point = read_point(folder, stem);
        if (!point) {
            logging::warn(kTarget, "recovery: the point {} in {} is skipped: {}", stem_text(stem),
                          points_of(folder).string(), point.error().message);
            continue;
        }
        points.push_back(std::move(*point));
    }
    return points;
}

vorn::Status restore_point(const RecoveryFolder& folder, const RecoveryPoint& point, const fs::path& target) {
    // Comes before the target is created, so a refused restore leaves no empty file behind.
    if (point.sealed && !folder.sealed)
        return vorn::fail(vorn::ErrorKind::PermissionDenied, "a sealed point needs its recovery key");
    int fd = -1;
    // Plaintext of a sealed point is for its owner alone, like the sealed file it came from.
    if (auto c = create_restore_target(target, fd, point.sealed ? 0600 : 0666); !c) return c;
    // Closes the descriptor on whichever return is taken, including the error paths below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (point.sealed) {
        auto bundle = open_sealed_point(folder.key, point.path);
        if (!bundle) return vorn::fail(bundle.error());
        auto content = bundle_content(*bundle);
        // content is a view into the bundle, so the write has to finish before the wipe. The
        // status is kept and returned after it, which wipes the plaintext on a failed write as
        // well.
        vorn::Status w = content ? write_all(fd, *content) : vorn::Status(vorn::fail(content.error()));
        OPENSSL_cleanse(bundle->data(), bundle->size());
        if (!w) return w;
    } else {
        int source = ::open(point.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0) return vorn::fail_errno(errno);
        Closer source_closer{source};
        if (auto c = save::copy_file_bytes(source, fd); !c) return c;
    }
    // Success is reported only once the data has been synced.
    if (auto s = save::sync_fd(fd); !s) return s;
    logging::info(kTarget, "recovery: restored to {}", target.string());
    return {};
}

}  // namespace vorn_files::recovery
