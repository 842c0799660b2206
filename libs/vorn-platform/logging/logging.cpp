/*
 * Filters log records by target and level and sends them to one installed sink: the log file plus
 * stderr, stderr alone, or memory for tests. A record passes enabled, which asks the Filter, then
 * emit, which finds or makes the spdlog logger for its target and hands it the finished text.
 * These share one State, whose sink, filter and cached loggers install swaps together. Until a
 * sink is installed, records are silently dropped.
 */
#include "vorn-platform/logging/logging.hpp"

#include <fcntl.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "vorn-base/contract.hpp"

namespace vorn_platform::logging {

namespace {

constexpr std::string_view kTarget = "vorn_platform::logging";
// Must stay above kKeepAtMost, because trim subtracts that from the file size to get its read
// offset.
constexpr std::uintmax_t kTrimAbove = 8'388'608;
constexpr std::uintmax_t kKeepAtMost = 4'194'304;

spdlog::level::level_enum to_spd(Level l) {
    switch (l) {
        case Level::Error: return spdlog::level::err;
        case Level::Warn: return spdlog::level::warn;
        case Level::Info: return spdlog::level::info;
        case Level::Debug: return spdlog::level::debug;
        case Level::Trace: return spdlog::level::trace;
    }
    return spdlog::level::info;
}

Level from_spd(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::trace: return Level::Trace;
        case spdlog::level::debug: return Level::Debug;
        case spdlog::level::info: return Level::Info;
        case spdlog::level::warn: return Level::Warn;
        default: return Level::Error;
    }
}

// The level word of the record layout, upper case.
class LevelFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        // Indexed by the numeric value of Level, so the order must follow the enum; slot 0 stays
        // empty because Filter uses 0 for off.
        static constexpr std::string_view names[] = {"", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
        auto n = names[static_cast<int>(from_spd(msg.level))];
        dest.append(n.data(), n.data() + n.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
    auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
    // The flag must be registered before set_pattern, which compiles the pattern and looks up '*'
    // at that moment.
    f->add_flag<LevelFlag>('*').set_pattern("[%Y-%m-%dT%H:%M:%S.%fZ %* %n] %v");
    return f;
}

// write may take only part of the bytes, so the loop advances until none are left. A return of 0
// counts as failure without setting errno, which trim allows for.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Writes each formatted record whole to the log file (when there is one), then to stderr.
class LineSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes ownership of file_fd and closes it on destruction; -1 means records go to stderr only.
    explicit LineSink(int file_fd) : fd_(file_fd) {}
    ~LineSink() override {
        if (fd_ >= 0) ::close(fd_);
    }

protected:
    // base_sink holds its mutex during this call, so records from several threads do not mix.
    // Stderr gets a record only after the file took it.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t buf;
        formatter_->format(msg, buf);
        if (fd_ >= 0 && !write_all(fd_, buf.data(), buf.size())) return;
        write_all(STDERR_FILENO, buf.data(), buf.size());
    }
    void flush_() override {}

private:
    int fd_;
};

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Returns a copy and leaves the records in place; mutex_ is the one base_sink holds around
    // sink_it_.
    std::vector<capture_log::Record> take() {
        std::lock_guard g(mutex_);
        return records_;
    }
    void clear() {
        std::lock_guard g(mutex_);
        records_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        records_.push_back({from_spd(msg.level), std::string(msg.logger_name.data(), msg.logger_name.size()),
                            std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<capture_log::Record> records_;
};

struct State {
    std::shared_mutex mutex;
    std::atomic<bool> installed{false};  // read without the mutex by every record
    Filter filter;
    std::shared_ptr<spdlog::sinks::sink> sink;
    std::shared_ptr<CaptureSink> capture;
    std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
    std::function<void(vorn::AppKind)> after_init;
};

State& state() {
    static State* s = new State;  // never destroyed: threads may log during exit
    return *s;
}

// Set once by init_logger and never freed, so log_file_path can read the pointer without a lock.
std::atomic<const std::filesystem::path*> g_log_path{nullptr};

// The shared lock serves targets already known. Another thread may add the same target before the
// exclusive lock is taken, so try_emplace looks again and only a fresh entry gets a logger.
std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
    State& s = state();
    {
        std::shared_lock g(s.mutex);
        if (auto it = s.loggers.find(std::string(target)); it != s.loggers.end()) return it->second;
    }
    std::unique_lock g(s.mutex);
    auto [it, fresh] = s.loggers.try_emplace(std::string(target));
    if (fresh) {
        it->second = std::make_shared<spdlog::logger>(std::string(target), s.sink);
        it->second->set_level(spdlog::level::trace);  // the filter decides before formatting
    }
    return it->second;
}

std::string env_filter() {
    const char* v = std::getenv("VORN_LOG");
    return v ? std::string(v) : std::string("info");
}

void install(std::shared_ptr<spdlog::sinks::sink> sink, Filter filter) {
    State& s = state();
    std::unique_lock g(s.mutex);
    sink->set_formatter(make_formatter());
    s.sink = std::move(sink);
    s.capture = nullptr;  // a capture that was installed is replaced with its sink
    s.filter = std::move(filter);
    // Cached loggers hold the old sink; without this, known targets would keep writing to it.
    s.loggers.clear();
    s.installed = true;
}

// Calls emit directly, so the filter cannot drop the message, not even with VORN_LOG=off.
void log_contract_stop(std::string_view text) { emit(Level::Error, "vorn::contract", text); }

// Cuts an oversized log to whole lines from its last kKeepAtMost bytes. For 9,437,184 bytes,
// reading starts at 5,242,880 and everything through the first newline goes, as the cut usually
// lands inside a line.
vorn::Status trim(const std::filesystem::path& path) {
    auto fail = [&](int code) { return vorn::fail_errno(code, "cannot trim " + path.string()); };
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return fail(errno);
    }
    auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size <= kTrimAbove) return {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    std::string tail(kKeepAtMost, '\0');
    ssize_t got = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - kKeepAtMost));
    int read_errno = errno;
    ::close(fd);
    if (got < 0) return fail(read_errno);
    tail.resize(static_cast<size_t>(got));
    auto nl = tail.find('\n');
    // With no newline in the tail there is no known line start, so nothing is kept and the file
    // ends up empty.
    std::string_view keep = nl == std::string::npos ? std::string_view() : std::string_view(tail).substr(nl + 1);
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    bool ok = write_all(fd, keep.data(), keep.size());
    int write_errno = errno;
    ::close(fd);
    if (!ok) return fail(write_errno ? write_errno : EIO);
    return {};
}

}  // namespace

// Has no failure result: empty parts are skipped and a target with an unknown level is ignored.
// "warn,vorn_lok=debug" sets the default to Warn and adds one directive for vorn_lok.
Filter Filter::parse(std::string_view spec) {
    Filter f;
    auto trim_ws = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    };
    auto level_of = [](std::string_view s) -> std::optional<int> {
        if (auto l = parse_level(s)) return static_cast<int>(*l);
        std::string lower(s);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // off is no Level, so it maps to 0, below the number of each real level, and
        // Filter::enabled then fails for them all.
        if (lower == "off") return 0;
        return std::nullopt;
    };
    while (!spec.empty()) {
        auto comma = spec.find(',');
        std::string_view part = trim_ws(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        if (part.empty()) continue;
        auto eq = part.find('=');
        // A bare word is tried as a level first; only when that fails is it a target, opened up to
        // Trace.
        if (eq == std::string_view::npos) {
            if (auto l = level_of(part))
                f.default_level_ = *l;
            else
                f.directives_.push_back({std::string(part), static_cast<int>(Level::Trace)});
            continue;
        }
        auto target = trim_ws(part.substr(0, eq));
        if (auto l = level_of(trim_ws(part.substr(eq + 1)))) {
            if (target.empty())
                f.default_level_ = *l;
            else
                f.directives_.push_back({std::string(target), *l});
        }
    }
    return f;
}

int Filter::max_level(std::string_view target) const {
    int level = default_level_;
    size_t best = 0;
    for (const auto& d : directives_) {
        // The >= lets the later of two equally long matches win. With
        // "vorn_lok=trace,vorn_lok::view=warn", target vorn_lok::view matches at lengths 8 and 14,
        // so Warn applies.
        if (target.starts_with(d.target) && d.target.size() >= best) {
            best = d.target.size();
            level = d.level;
        }
    }
    return level;
}

bool enabled(Level level, std::string_view target) {
    State& s = state();
    std::shared_lock g(s.mutex);
    return s.installed && s.filter.enabled(level, target);
}

void emit(Level level, std::string_view target, std::string_view message) {
    if (!state().installed) return;
    // The text goes in as an argument, so braces in it are not read as format fields.
    logger_for(target)->log(to_spd(level), "{}", message);
}

vorn::Status init_logger(vorn::AppKind app, const std::filesystem::path& app_folder) {
    std::error_code ec;
    std::filesystem::create_directories(app_folder, ec);
    if (ec) return vorn::fail_errno(ec.value(), "cannot create " + app_folder.string());
    auto path = app_folder / "vorn.log";
    // Trimming reopens and truncates the file by path, so it runs before the append descriptor is
    // opened.
    if (auto t = trim(path); !t) return t;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return vorn::fail_errno(errno, "cannot open " + path.string());
    // A capture logger may be replaced, any other may not. The descriptor has no owner until
    // LineSink takes it, so this exit closes it.
    if (state().installed && !state().capture) {
        ::close(fd);
        return vorn::fail(vorn::ErrorKind::Other, "a logger is already set");
    }
    install(std::make_shared<LineSink>(fd), Filter::parse(env_filter()));
    const std::filesystem::path* expected = nullptr;
    if (!g_log_path.compare_exchange_strong(expected, new std::filesystem::path(path)))
        vorn::contract_stop("the logger was set once");
    vorn::set_contract_log(log_contract_stop);
    if (auto& hook = state().after_init) hook(app);
    info(kTarget, "{} 0.1.8 started", vorn::display_name(app));
    return {};
}

std::optional<std::filesystem::path> log_file_path() {
    if (auto p = g_log_path.load()) return *p;
    return std::nullopt;
}

// Unlike init_logger, this also refuses to replace a capture logger, and it records no path and
// runs no hook.
vorn::Status init_stderr_logger() {
    if (state().installed) return vorn::fail(vorn::ErrorKind::Other, "a logger is already set");
    install(std::make_shared<LineSink>(-1), Filter::parse(env_filter()));
    vorn::set_contract_log(log_contract_stop);
    return {};
}

void set_after_init_hook(std::function<void(vorn::AppKind)> hook) { state().after_init = std::move(hook); }

namespace capture_log {

void capture(std::string_view filter_spec) {
    auto sink = std::make_shared<CaptureSink>();
    install(sink, Filter::parse(filter_spec));
    // install clears State::capture and takes the same mutex, so the pointer is set after it
    // returns.
    std::unique_lock g(state().mutex);
    state().capture = sink;
}

std::vector<Record> records() {
    auto c = state().capture;
    return c ? c->take() : std::vector<Record>{};
}

void clear() {
    if (auto c = state().capture) c->clear();
}

}  // namespace capture_log

}  // namespace vorn_platform::logging
