/*
 * Lets a second copy of the app pass file paths to the running one over loopback TCP. The running
 * copy calls open_door, which publishes its port, process id and a random token in a file, then
 * start_door_listener, which serves each caller on its own thread. The second copy calls
 * hand_over, which checks that file against the lock's holder, then sends the token, the paths and
 * an end frame. No path is sent before the token is accepted, and the end frame comes back once
 * the sink has taken the files.
 */
#include "vorn-platform/instance/door.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "vorn-base/hex.hpp"
#include "vorn-platform/instance/lock.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace vorn_platform::instance::door {

namespace {

constexpr std::string_view kTarget = "vorn_platform::instance::door";
constexpr auto kConnectLimit = 5s;
constexpr auto kAnswerLimit = 5s;
// Longer than the wait for the token's answer, because the sink runs before this reply is sent.
constexpr auto kTakenLimit = 10s;
// Covers a caller's whole conversation, not a single read.
constexpr auto kServeLimit = 5s;
// Used between tries of a hand-over and after a failed accept.
constexpr auto kRetryPause = 100ms;

timeval to_timeval(std::chrono::microseconds d) {
    if (d < 1us) d = 1us;  // a zero time-out would mean none
    // 1,500,000 microseconds become 1 second and 500,000 microseconds; the second part must stay
    // below a million.
    return {static_cast<time_t>(d.count() / 1'000'000), static_cast<suseconds_t>(d.count() % 1'000'000)};
}

vorn::Status set_read_timeout(int fd, std::chrono::microseconds d) {
    timeval tv = to_timeval(d);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return vorn::fail_errno(errno);
    return {};
}

// Reads a door socket. With a deadline, the time left becomes the read time-out before each read, and a
// read that finds none left fails with `expired`.
class SocketReader final : public vorn_ipc::Reader {
  public:
    // Without a deadline, the time-out already set on the socket applies to each read.
    explicit SocketReader(int fd, std::optional<Clock::time_point> deadline = std::nullopt)
        : fd_(fd), deadline_(deadline) {}

    // Returns what one recv delivers, which may be less than n, and 0 once the other side has
    // closed.
    vorn::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
        for (;;) {
            if (deadline_) {
                // Worked out again on each round, so neither many small reads nor signals can
                // stretch the deadline.
                auto left = std::chrono::duration_cast<std::chrono::microseconds>(*deadline_ - Clock::now());
                if (left <= 0us) return expired();
                if (auto t = set_read_timeout(fd_, left); !t) return vorn::fail(t.error());
            }
            ssize_t r = ::recv(fd_, dst, n, 0);
            if (r >= 0) return static_cast<std::size_t>(r);
            if (errno == EINTR) continue;
            // On a blocking socket these codes mean that the read time-out ran out.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (deadline_) return expired();
                vorn::Error e = vorn::Error::from_errno(errno);
                // The system's message is kept, but callers see a time-out as the kind.
                e.kind = vorn::ErrorKind::TimedOut;
                return vorn::fail(std::move(e));
            }
            return vorn::fail_errno(errno);
        }
    }

  private:
    static std::unexpected<vorn::Error> expired() {
        return vorn::fail(vorn::ErrorKind::TimedOut, "a caller held the door too long");
    }
    int fd_;
    std::optional<Clock::time_point> deadline_;
};

vorn::Status send(int fd, std::uint8_t kind, std::span<const std::uint8_t> payload = {}) {
    vorn_ipc::FdWriter writer(fd);
    return write_door_frame(writer, kind, 0, payload);
}

// Only a view: the string must outlive its use.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

vorn::Error hung_up() { return {vorn::ErrorKind::UnexpectedEof, "the other copy hung up"}; }

// Accepts digits alone, so a sign or a space fails. The limit is tested after each digit, which
// stops long input before the 64-bit value can wrap: with a maximum of 65535, "65536" fails at its
// last digit.
std::optional<std::uint64_t> parse_decimal(std::string_view field, std::uint64_t max) {
    if (field.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > max) return std::nullopt;
    }
    return v;
}

vorn::Result<Fd> connect_loopback(std::uint16_t port) {
    // Non-blocking, so that connect returns at once and poll can bound the wait.
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return vorn::fail_errno(errno);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) return vorn::fail_errno(errno);
        pollfd p{fd.get(), POLLOUT, 0};
        int r;
        while ((r = ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kConnectLimit).count()))) < 0 &&
               errno == EINTR) {
        }
        if (r < 0) return vorn::fail_errno(errno);
        if (r == 0) return vorn::fail_errno(ETIMEDOUT);
        // A socket also becomes writable when connecting fails, so the outcome has to be fetched
        // from SO_ERROR.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) return vorn::fail_errno(err);
    }
    // Blocking mode must return: otherwise recv would report EAGAIN at once and SocketReader would
    // take it for a time-out.
    int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

vorn::Result<std::string> read_door_file(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return vorn::fail_errno(errno);
    std::string text;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vorn::fail_errno(errno);
        if (n == 0) return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

// Describes a failed try; try_hand_over returns none for success.
struct Attempt {
    vorn::Error error;
    bool retry;  // the token was not accepted yet
};

// One try of the hand-over; success, or the error and whether a later try may still succeed.
std::optional<Attempt> try_hand_over(const fs::path& app_folder, const std::vector<fs::path>& files) {
    // Up to the acceptance nothing has been handed over, so another try cannot deliver files
    // twice, and the running copy may still be opening its door.
    auto retry = [](vorn::Error e) { return Attempt{std::move(e), true}; };
    auto text = read_door_file(app_folder / kDoorFile);
    if (!text) return retry(text.error());
    auto door = parse_door_file(*text);
    if (!door) return retry(door.error());
    // Only the process that holds the lock may be the door; a file left by an earlier holder can name a port
    // that some other program listens on now, and that program must not see the token or the paths.
    auto holder = lock_holder(app_folder / kLockFile);
    // The outer result tells whether the lock could be examined, the inner one whether anybody
    // holds it.
    if (!holder) return retry(holder.error());
    if (!*holder)
        return retry(vorn::Error::other(
            fmt::format("{} names process {} and nobody holds {}", kDoorFile, door->pid, kLockFile)));
    if (static_cast<std::uint32_t>(**holder) != door->pid)
        return retry(vorn::Error::other(fmt::format("{} names process {} but process {} holds {}", kDoorFile,
                                                    door->pid, **holder, kLockFile)));

    auto fd = connect_loopback(door->port);
    if (!fd) return retry(fd.error());
    if (auto t = set_read_timeout(fd->get(), kAnswerLimit); !t) return retry(t.error());
    if (auto w = send(fd->get(), kTokenFrame, door->token); !w) return retry(w.error());
    SocketReader reader(fd->get());
    auto answer = read_door_frame(reader, kAnswerCap);
    if (!answer) return retry(answer.error());
    if (!*answer) return retry(hung_up());
    if ((*answer)->kind == kRefusedFrame)
        return retry({vorn::ErrorKind::PermissionDenied, "it refused the door's token"});
    if ((*answer)->kind != kAcceptedFrame)
        return retry(vorn::Error::invalid_data(fmt::format("it answered frame {}", (*answer)->kind)));

    // From here on the other copy may already have the files, so a repeat could open them twice;
    // each failure is final.
    auto final_error = [](vorn::Error e) { return Attempt{std::move(e), false}; };
    for (const auto& file : files) {
        // The path's native bytes are sent unconverted, so names that are not valid UTF-8 survive.
        if (auto w = send(fd->get(), kFileFrame, bytes_of(file.native())); !w) return final_error(w.error());
    }
    if (auto w = send(fd->get(), kEndFrame); !w) return final_error(w.error());
    if (auto t = set_read_timeout(fd->get(), kTakenLimit); !t) return final_error(t.error());
    // If the sink refuses, the other side closes without sending an end frame, and this read does
    // not succeed.
    auto taken = read_door_frame(reader, kAnswerCap);
    if (!taken) return final_error(taken.error());
    if (!*taken) return final_error(hung_up());
    if ((*taken)->kind != kEndFrame)
        return final_error(vorn::Error::invalid_data(fmt::format("it answered frame {}", (*taken)->kind)));
    return std::nullopt;
}

// Linux allows 15 characters in a thread name, which "instance caller" uses up exactly; a longer
// name would not be set.
void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

Fd& Fd::operator=(Fd&& o) noexcept {
    // Without this test, a self-assignment would close the descriptor it is meant to keep.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        // release leaves the source empty, so one object alone closes the descriptor.
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

vorn::Result<std::optional<vorn_ipc::Frame>> read_door_frame(vorn_ipc::Reader& stream, std::uint32_t cap) {
    return vorn_ipc::read_frame(stream, cap);
}

vorn::Status write_door_frame(vorn_ipc::Writer& stream, std::uint8_t kind, std::uint64_t value,
                              std::span<const std::uint8_t> payload) {
    return vorn_ipc::write_frame(stream, kind, value, payload);
}

// Expects port, process id and hexadecimal token, separated by white space: "40000 812 0aff" gives
// port 40000, process 812 and the token bytes 10 and 255. Anything after the third field is
// ignored.
vorn::Result<DoorFile> parse_door_file(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (i < text.size() && fields.size() < 3) {
        while (i < text.size() && space(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    auto unreadable = [] {
        return vorn::fail(vorn::ErrorKind::InvalidData, fmt::format("an unreadable {}", kDoorFile));
    };
    if (fields.size() < 3) return unreadable();
    auto port = parse_decimal(fields[0], 0xFFFF);
    auto pid = parse_decimal(fields[1], 0xFFFFFFFFull);
    // Two digits make one byte, so an odd count cannot be a token; it also keeps the k + 1 below
    // in range.
    if (!port || !pid || fields[2].size() % 2 != 0) return unreadable();
    DoorFile door{static_cast<std::uint16_t>(*port), static_cast<std::uint32_t>(*pid), {}};
    for (size_t k = 0; k < fields[2].size(); k += 2) {
        int hi = vorn::hex_digit(fields[2][k]), lo = vorn::hex_digit(fields[2][k + 1]);
        if (hi < 0 || lo < 0) return unreadable();
        door.token.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return door;
}

// Listens before it announces, so a caller that finds the file can connect at once. Callers accept
// the file only if this process also holds the lock.
vorn::Result<Door> open_door(const fs::path& app_folder) {
    Door door;
    door.listener = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (door.listener.get() < 0) return vorn::fail_errno(errno);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free one, which getsockname reads back below.
    addr.sin_port = 0;
    // Bound to loopback, so other machines cannot reach the port.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(door.listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(door.listener.get(), SOMAXCONN) != 0)
        return vorn::fail_errno(errno);

    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so it repeats until the
    // token is full.
    while (got < door.token.size()) {
        ssize_t r = ::getrandom(door.token.data() + got, door.token.size() - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return vorn::fail(vorn::ErrorKind::Other, "system randomness failed");
        got += static_cast<size_t>(r);
    }

    socklen_t len = sizeof addr;
    if (::getsockname(door.listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return vorn::fail_errno(errno);
    std::string line = fmt::format("{} {} ", ntohs(addr.sin_port), ::getpid());
    // Two digits for each byte, with a leading zero, keep the text even in length as
    // parse_door_file demands.
    for (auto b : door.token) line += fmt::format("{:02x}", b);
    line += '\n';

    // A fresh file: one left behind with a wider mode, or held open by someone, must not carry the token.
    const fs::path fresh = app_folder / (std::string(kDoorFile) + ".new");
    // Nothing to remove is the usual case and not an error.
    if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) return vorn::fail_errno(errno);
    // O_EXCL makes the open fail if something has taken the name again since the unlink.
    Fd file(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0) return vorn::fail_errno(errno);
    auto written = [&]() -> vorn::Status {
        // The umask can take bits away from the mode given to open; this sets exactly 0600.
        if (::fchmod(file.get(), 0600) != 0) return vorn::fail_errno(errno);
        vorn_ipc::FdWriter writer(file.get());
        if (auto w = writer.write_all(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()); !w)
            return w;
        if (auto f = writer.flush(); !f) return f;
        // Closed by hand so that a late write error is noticed; release keeps the destructor from
        // closing it a second time.
        if (::close(file.release()) != 0) return vorn::fail_errno(errno);
        // The rename replaces the door file in one step, so a reader finds the old announcement or
        // the complete new one, never a part.
        if (::rename(fresh.c_str(), (app_folder / kDoorFile).c_str()) != 0) return vorn::fail_errno(errno);
        return {};
    }();
    if (!written) {
        ::unlink(fresh.c_str());  // no half-written announcement stays behind
        return vorn::fail(written.error());
    }
    return door;
}

// Makes at least one try, even with a limit of zero. The limit is tested between tries and does
// not cut one short, so the call can last longer; the error returned is that of the last try.
vorn::Status hand_over(const fs::path& app_folder, const std::vector<fs::path>& files,
                       std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        auto attempt = try_hand_over(app_folder, files);
        if (!attempt) return {};
        if (!attempt->retry || Clock::now() >= deadline) return vorn::fail(std::move(attempt->error));
        std::this_thread::sleep_for(kRetryPause);
    }
}

// Leaves stream open; the caller owns and closes it.
vorn::Status serve_door_caller(int stream, std::span<const std::uint8_t> token, const HandOverSink& sink) {
    SocketReader reader(stream, Clock::now() + kServeLimit);
    auto first = read_door_frame(reader, kAnswerCap);
    if (!first) return vorn::fail(first.error());
    if (!*first) return vorn::fail(hung_up());

    const auto& offered = (*first)->payload;
    // Every byte is compared whatever the first difference, so the answer's timing tells nothing.
    unsigned diff = (*first)->kind == kTokenFrame && offered.size() == token.size() ? 0u : 1u;
    // A short offer is padded with zeros to keep the loop in range. The padding cannot produce a
    // match, because a differing size has already set diff to 1.
    for (size_t i = 0; i < token.size(); ++i) diff |= token[i] ^ (i < offered.size() ? offered[i] : 0u);
    if (diff != 0) {
        if (auto w = send(stream, kRefusedFrame); !w) return w;
        return vorn::fail(vorn::ErrorKind::PermissionDenied, "a caller without the token");
    }
    if (auto w = send(stream, kAcceptedFrame); !w) return w;

    // Paths are gathered until the end frame, so a caller that breaks off hands over nothing.
    std::vector<fs::path> paths;
    for (;;) {
        auto frame = read_door_frame(reader, kListCap);
        if (!frame) return vorn::fail(frame.error());
        if (!*frame) return vorn::fail(hung_up());
        if ((*frame)->kind == kEndFrame) break;
        if ((*frame)->kind != kFileFrame)
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              fmt::format("frame {} is not a hand-over's", (*frame)->kind));
        const auto& p = (*frame)->payload;
        // Built with an explicit length, so the bytes are taken exactly as received.
        paths.emplace_back(std::string(reinterpret_cast<const char*>(p.data()), p.size()));
    }
    logging::info(kTarget, "instance: another copy handed over {} files", paths.size());
    // Without an end frame the caller learns that its files were not taken.
    if (!sink(std::move(paths)))
        return vorn::fail(vorn::ErrorKind::Other, "the app is quitting and took no files");
    return send(stream, kEndFrame);
}

vorn::Status start_door_listener(Door door, HandOverSink sink) {
    // The threads are detached and can outlive this call, so they share ownership of the token and
    // the sink.
    auto token = std::make_shared<const std::array<std::uint8_t, kTokenSize>>(door.token);
    auto shared_sink = std::make_shared<const HandOverSink>(std::move(sink));
    // The loop keeps using the descriptor after door is destroyed, so it must leave its owner
    // here.
    int listener = door.listener.release();
    auto loop = [listener, token, shared_sink] {
        name_thread("instance door");
        for (;;) {
            int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) {
                if (errno == EINTR) continue;
                logging::warn(kTarget, "instance: a caller was not answered: {}",
                              vorn::Error::from_errno(errno).message);
                // A lasting failure (out of descriptors) must not spin the loop.
                std::this_thread::sleep_for(kRetryPause);
                continue;
            }
            try {
                // One thread for each caller, so a slow one does not hold up the next; the sink
                // may therefore be called from several threads at once.
                std::thread([conn, token, shared_sink] {
                    name_thread("instance caller");
                    // Closes the connection however serving ends.
                    Fd owned(conn);
                    if (auto served = serve_door_caller(owned.get(), *token, *shared_sink); !served)
                        logging::warn(kTarget, "instance: a hand-over failed: {}", served.error().message);
                }).detach();
            } catch (const std::system_error& e) {
                ::close(conn);
                // When no thread can be started, this caller is dropped and the loop goes on with
                // the next.
                logging::warn(kTarget, "instance: a caller was not answered: {}", e.what());
            }
        }
    };
    // If the thread cannot start, nobody else owns the listener, so it is closed here before the
    // failure is returned.
    try {
        std::thread(loop).detach();
    } catch (const std::system_error& e) {
        ::close(listener);
        return vorn::fail(vorn::ErrorKind::Other, fmt::format("the door thread did not start: {}", e.what()));
    }
    return {};
}

}  // namespace vorn_platform::instance::door
