/*
 * Reads, checks and rewrites the JSON settings files. A change takes the folder's lock, reads the
 * current object, sets one key and replaces the file by a rename, so writers using this path keep
 * each other's keys and readers see either the old file or the new one. Reading refuses text that
 * is nested too deeply, malformed or of an unknown version, and a refused file is not overwritten
 * because the write stops at the same check. The shared settings are then parsed from the object
 * into a typed record that starts from its defaults.
 */
#include "vorn-platform/settings.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"

// After the logging header: Qt defines `emit` as a macro.
#include <QString>

namespace fs = std::filesystem;

namespace vorn_platform::settings {

namespace {

constexpr std::string_view kTarget = "vorn_platform::settings";
// Levels are counted over arrays and objects together, the outermost object included.
constexpr int kMaxDepth = 128;
constexpr std::string_view kTempPrefix = ".tmp";
constexpr std::size_t kTempRandom = 6;

vorn::Error os_error(int code) { return vorn::Error::from_errno(code); }

// Takes the error by value and extends its message, leaving kind and the rest as they were.
vorn::Error at_path(vorn::Error e, const fs::path& path) {
    e.message += " at path " + path.string();
    return e;
}

// Reads to the end of the file in chunks. A directory opens without error and fails only at the
// first read, so that case comes back as a read error and not as a missing file.
vorn::Result<std::string> read_whole(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vorn::fail(os_error(errno));
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before it got data; trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved before close, which may change errno.
            int code = errno;
            ::close(fd);
            return vorn::fail(os_error(code));
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// The place where the nesting of arrays and objects first goes deeper than kMaxDepth, as "line L column C".
std::optional<std::string> too_deep(std::string_view text) {
    // Scans the raw text without parsing it. Malformed text is no concern here: unbalanced closers
    // merely lower the depth, and the parser reports the fault later.
    int depth = 0;
    bool in_string = false, escaped = false;
    size_t line = 1, column = 0;
    for (char c : text) {
        // Columns count bytes from 1, so a two-byte UTF-8 character moves the column by two. A
        // line break resets the count, making the next byte column 1.
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        // Brackets inside strings do not nest. An escaped quote must not end the string, so the
        // byte after a backslash is skipped: in "a\"[" the bracket is still text.
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return fmt::format("recursion limit exceeded at line {} column {}", line, column);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// The parser's description without its exception tag: "parse error at line 1, column 5: ...".
std::string parse_description(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        auto end = what.find("] ");
        if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

// Opens the lock file, creating it if needed, and takes an exclusive flock on it. There are three
// outcomes: a held lock, an error, or success with busy set and an empty HeldLock, which can
// happen only when wait is false. Callers that do not wait must look at busy before using the
// result.
vorn::Result<HeldLock> take_lock(const fs::path& path, bool wait, bool& busy) {
    busy = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return vorn::fail(os_error(errno));
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return HeldLock(fd);
        int code = errno;
        // A signal can break off a waiting flock; the descriptor is still good, so the wait starts
        // over.
        if (code == EINTR) continue;
        ::close(fd);
        if (!wait && code == EWOULDBLOCK) {
            busy = true;
            // A negative descriptor stands for holding nothing, and the destructor leaves it
            // alone.
            return HeldLock(-1);
        }
        return vorn::fail(os_error(code));
    }
}

// A failure of the write names the file; one of the flush does not.
vorn::Status write_and_sync(storage::TempFile& file, std::string_view text, const fs::path& named_as) {
    if (auto w = file.write_all(text); !w) return vorn::fail(at_path(w.error(), named_as));
    return file.sync();
}

// The named way: a temporary file from temp_file_in, written, flushed and renamed over target.
vorn::Status replace_through_named_file(const fs::path& folder, const fs::path& target,
                                        std::string_view text) {
    auto temp = storage::temp_file_in(folder, kTempPrefix, "", kTempRandom);
    if (!temp) return vorn::fail(temp.error());
    if (auto w = write_and_sync(*temp, text, temp->path()); !w) return w;
    // The hook runs while the temporary file already has a name, unlike in the unnamed way below.
    if (testing::after_temp_written) testing::after_temp_written();
    return temp->persist(target);
}

// Writes text into a file without a name in folder, flushes it, gives it a temporary name and renames that
// over target at once: a writer that dies before the rename leaves nothing behind (short of dying between
// the two calls). Falls back to a named temporary file where the file system has no unnamed files.
vorn::Status replace_file(const fs::path& folder, const fs::path& target, std::string_view text) {
    // O_TMPFILE takes the folder, not a file name, and makes an inode there without any directory
    // entry. It lies on the same file system as target, which the later link and rename require.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // These codes mean that unnamed files are not supported here, by the file system or by the
        // kernel. Others, such as a missing permission, would hit the named way too and are
        // reported.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return replace_through_named_file(folder, target, text);
        return vorn::fail(at_path(os_error(errno), folder));
    }
    storage::TempFile unnamed(fd, {});  // closed when done; it has no name to delete
    std::string name = storage::temp_name(kTempPrefix, kTempRandom, "");
    // The file has no name yet, so errors of the write quote the name it is about to get.
    if (auto w = write_and_sync(unnamed, text, folder / name); !w) return w;
    if (testing::after_temp_written) testing::after_temp_written();
    // The /proc entry is a symbolic link to the open file; following it lets linkat give the
    // unnamed inode a name. The descriptor must therefore stay open until the link is made.
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    fs::path temp = folder / name;
    // linkat does not overwrite, so a name already taken by another writer gives EEXIST and a new
    // random name is tried. This is also why the link cannot go straight to target, and a rename
    // has to follow.
    while (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST) return vorn::fail(at_path(os_error(errno), folder));
        temp = folder / storage::temp_name(kTempPrefix, kTempRandom, "");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // Saved before unlink, which may change errno. Since the file has a name by now, it must
        // be removed by hand when the rename fails.
        int code = errno;
        ::unlink(temp.c_str());
        return vorn::fail(os_error(code));
    }
    return {};
}

// The shared path of both public writers. It gives true when the file was replaced, false when a
// newer save made this one needless, and an error otherwise. Only the replacement at the end
// touches the settings file, so every earlier return leaves it as it was.
vorn::Result<bool> write_key(const fs::path& path, std::string_view key, const Json& value,
                             std::optional<SaveTicket> ticket) {
    fs::path folder = path.parent_path();
    // A bare file name such as "settings.json" has no parent path, hence no folder for the lock or
    // the temporary file.
    if (folder.empty()) return vorn::fail(vorn::ErrorKind::Other, "settings have no folder");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return vorn::fail(os_error(ec.value()));
    // The lock lies in a file of its own because the settings file is replaced by a rename: a lock
    // on the old inode would not hold back a writer that opens the new one. It is kept until this
    // method returns.
    auto lock = lock_file(folder / ".settings.lock");
    if (!lock) return vorn::fail(lock.error());
    // Checked only once the lock is held, since the wait is when a newer save can arrive. With
    // ticket number 1 and the counter at 2, the save is dropped before the file is read.
    if (ticket && ticket->generation.load() != ticket->number) {
        logging::info(kTarget, "settings: {} overtaken while waiting", key);
        return false;
    }
    // Read under the lock, never before it; otherwise a key written by another process during the
    // wait would be lost. Keys already present keep their place and new ones go to the end.
    auto object = read_settings_object(path);
    if (!object) return vorn::fail(object.error());
    (*object)[std::string(key)] = value;
    (*object)["version"] = 1;
    if (auto replaced = replace_file(folder, path, written_form(*object)); !replaced)
        return vorn::fail(replaced.error());
    logging::info(kTarget, "settings: {} saved in {}", key, path.string());
    return true;
}

template <class E>
struct Choice {
    std::string_view text;
    E value;
};

// Looks key up among the allowed texts. An absent key is success and leaves out untouched, so the
// caller's default stands. Matching is exact, case included.
template <class E, size_t N>
vorn::Status read_choice(const Json& object, std::string_view key, const Choice<E> (&choices)[N], E& out) {
    auto it = object.find(std::string(key));
    if (it == object.end()) return {};
    if (it->is_string()) {
        for (const auto& c : choices) {
            if (it->get_ref<const std::string&>() == c.text) {
                out = c.value;
                return {};
            }
        }
    }
    // Reached both by a value that is no string and by a string that matches no choice.
    return vorn::fail(vorn::ErrorKind::InvalidData,
                      fmt::format("settings: {} cannot be {}", key, compact(*it)));
}

// Same contract as read_choice for absent keys. Only JSON true and false count, so 1 or "yes" is
// refused.
vorn::Status read_bool(const Json& object, std::string_view key, bool& out) {
    auto it = object.find(std::string(key));
    if (it == object.end()) return {};
    if (!it->is_boolean())
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          fmt::format("settings: {} cannot be {}", key, compact(*it)));
    out = it->get<bool>();
    return {};
}

}  // namespace

vorn::Result<fs::path> app_settings_path(vorn::AppKind app) {
    auto folder = env::app_data_dir(app);
    if (!folder) return vorn::fail(vorn::ErrorKind::Other, folder.error().message);
    return *folder / "settings.json";
}

vorn::Result<fs::path> shared_settings_path() {
    auto folder = env::suite_data_dir();
    if (!folder) return vorn::fail(vorn::ErrorKind::Other, folder.error().message);
    return *folder / "settings.json";
}

vorn::Error settings_error(const fs::path& path, std::string_view message) {
    return vorn::Error::invalid_data(path.string() + ": " + std::string(message));
}

vorn::Result<Json> read_settings_object(const fs::path& path) {
    auto text = read_whole(path);
    if (!text) {
        // Only a file that does not exist counts as empty. Treating other failures the same way
        // would let the next write replace settings that merely could not be read.
        if (text.error().kind == vorn::ErrorKind::NotFound) return Json::object();
        return vorn::fail(text.error());
    }
    // Done before parsing, so that no deeply nested value is ever built.
    if (auto deep = too_deep(*text)) return vorn::fail(settings_error(path, *deep));
    Json object;
    try {
        object = Json::parse(*text);
    } catch (const nlohmann::json::exception& e) {  // a syntax error, or a number out of range
        return vorn::fail(settings_error(path, parse_description(e)));
    }
    if (!object.is_object()) return vorn::fail(settings_error(path, "not a JSON object"));
    auto version = object.find("version");
    if (version == object.end()) return object;
    // The integer test comes first because 1.0 equals 1 in a JSON comparison. As a float it drops
    // through to the message below, as do -1 and 2.
    if (version->is_number_integer() && (*version == 0 || *version == 1)) return object;
    if (version->is_number())
        return vorn::fail(
            settings_error(path, fmt::format("version {} is newer than this Vorn reads", version->dump())));
    return vorn::fail(settings_error(path, "the version is not a number"));
}

// An indent of -1 puts everything on one line. The replace handler matters because dump otherwise
// throws on invalid UTF-8.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string written_form(const Json& object) {
    return object.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Without a ticket the write cannot be overtaken, so the flag in the result carries nothing and is
// dropped.
vorn::Status update_settings_key(const fs::path& path, std::string_view key, const Json& value) {
    auto written = write_key(path, key, value, std::nullopt);
    if (!written) return vorn::fail(written.error());
    return {};
}

vorn::Result<bool> settings_writer(const fs::path& path, std::string_view key, const Json& value,
                                   std::optional<SaveTicket> ticket) {
    return write_key(path, key, value, ticket);
}

// Closes the descriptor held so far, which drops its lock, and then takes over the other one.
// Assigning HeldLock(-1) is thus a way to release a lock early.
HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HeldLock::~HeldLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

vorn::Result<HeldLock> lock_file(const fs::path& path) {
    bool busy = false;
    return take_lock(path, true, busy);
}

vorn::Result<std::optional<HeldLock>> try_lock_file(const fs::path& path) {
    bool busy = false;
    auto held = take_lock(path, false, busy);
    if (!held) return vorn::fail(held.error());
    // The outer result is a success here: busy is an answer, not an error, and shows as an empty
    // optional.
    if (busy) return std::optional<HeldLock>();
    return std::optional<HeldLock>(std::move(*held));
}

// Keys are checked in a fixed order, not in file order, so with several bad values the report is
// the same however the file is arranged. Unknown keys are ignored, and so is "version", which
// read_settings_object checks.
vorn::Result<SharedSettings> parse_shared_settings(const Json& object) {
    static constexpr Choice<Appearance> kAppearances[] = {
        {"system", Appearance::System}, {"light", Appearance::Light}, {"dark", Appearance::Dark}};
    static constexpr Choice<Language> kLanguages[] = {
        {"system", Language::System}, {"en-US", Language::EnUs}, {"zh-CN", Language::ZhCn}};
    static constexpr Choice<Motion> kMotions[] = {
        {"system", Motion::System}, {"reduce", Motion::Reduce}, {"full", Motion::Full}};
    SharedSettings s;
    if (auto r = read_choice(object, "appearance", kAppearances, s.appearance); !r)
        return vorn::fail(r.error());
    if (auto r = read_choice(object, "language", kLanguages, s.language); !r) return vorn::fail(r.error());
    if (auto r = read_choice(object, "motion", kMotions, s.motion); !r) return vorn::fail(r.error());
    if (auto r = read_bool(object, "check_updates", s.check_updates); !r) return vorn::fail(r.error());
    if (auto r = read_bool(object, "omarchy_sync", s.omarchy_sync); !r) return vorn::fail(r.error());
    if (auto it = object.find("author"); it != object.end()) {
        if (!it->is_string())
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              fmt::format("settings: author cannot be {}", compact(*it)));
        // QString trims by Unicode rules, so an ideographic space (U+3000) around the name goes
        // too, which a trim of ASCII blanks would leave.
        s.author = QString::fromStdString(it->get<std::string>()).trimmed().toStdString();
    }
    return s;
}

vorn::Result<SharedSettings> read_shared_settings() {
    auto path = shared_settings_path();
    if (!path) return vorn::fail(path.error());
    auto object = read_settings_object(*path);
    if (!object) return vorn::fail(object.error());
    return parse_shared_settings(*object);
}

}  // namespace vorn_platform::settings
