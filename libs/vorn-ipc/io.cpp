#include "vorn-ipc/io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace vorn_ipc {

namespace {

vorn::Result<std::size_t> raw_read(int fd, std::uint8_t* dst, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, dst, n);
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno != EINTR) return vorn::fail_errno(errno);
    }
}

// Writes with SIGPIPE held back for this thread, so that a peer that went away is a broken-pipe error and
// not the end of the process. A SIGPIPE raised by this write is consumed; one that was already pending
// before it stays pending.
class SigpipeHold {
  public:
    SigpipeHold() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeHold() {
        if (raised_ && !was_pending_) {
            timespec zero{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

  private:
    sigset_t pipe_;
    sigset_t old_;
    bool was_pending_ = false;
    bool raised_ = false;
};

// Writes the pieces in order, as few system calls as the descriptor takes. With `refused` given, the pieces
// are lent to a pipe instead (vmsplice); a descriptor that is no pipe takes nothing and sets it, so that the
// caller can write them.
vorn::Status write_loop(int fd, iovec* pieces, int count, SigpipeHold* hold, bool* refused = nullptr) {
    bool taken = false;
    while (count > 0) {
        if (pieces->iov_len == 0) {
            ++pieces;
            --count;
            continue;
        }
        ssize_t w = refused ? ::vmsplice(fd, pieces, static_cast<unsigned long>(count), 0)
                            : ::writev(fd, pieces, count);
        if (w < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            if (refused && !taken && (code == EBADF || code == EINVAL)) {
                *refused = true;
                return {};
            }
            if (code == EPIPE && hold) hold->raised();
            return vorn::fail_errno(code);
        }
        if (w == 0) return vorn::fail(vorn::ErrorKind::WriteZero, "failed to write whole buffer");
        taken = true;
        auto left = static_cast<std::size_t>(w);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<std::uint8_t*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return {};
}

vorn::Status raw_write_all(int fd, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                           Sigpipe sigpipe) {
    if (first.empty() && second.empty()) return {};
    iovec pieces[2] = {{const_cast<std::uint8_t*>(first.data()), first.size()},
                       {const_cast<std::uint8_t*>(second.data()), second.size()}};
    if (sigpipe == Sigpipe::Default) return write_loop(fd, pieces, 2, nullptr);
    SigpipeHold hold;
    return write_loop(fd, pieces, 2, &hold);
}

}  // namespace

vorn::Result<bool> Writer::write_lent(const std::uint8_t* src, std::size_t n) {
    if (auto w = write_all(src, n); !w) return vorn::fail(std::move(w.error()));
    return false;
}

vorn::Status Reader::read_exact(std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
        auto r = read(dst, n);
        if (!r) return vorn::fail(std::move(r.error()));
        if (*r == 0) return vorn::fail(vorn::ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        dst += *r;
        n -= *r;
    }
    return {};
}

FdReader::FdReader(int fd, std::size_t capacity) : fd_(fd), buf_(std::max<std::size_t>(capacity, 1)) {}

vorn::Status FdReader::fill() {
    auto r = raw_read(fd_, buf_.data(), buf_.size());
    if (!r) return vorn::fail(std::move(r.error()));
    pos_ = 0;
    end_ = *r;
    return {};
}

vorn::Result<std::size_t> FdReader::read(std::uint8_t* dst, std::size_t n) {
    if (n == 0) return 0;
    if (pos_ == end_) {
        if (n >= buf_.size()) return raw_read(fd_, dst, n);
        if (auto f = fill(); !f) return vorn::fail(std::move(f.error()));
        if (end_ == 0) return 0;
    }
    std::size_t k = std::min(n, end_ - pos_);
    std::memcpy(dst, buf_.data() + pos_, k);
    pos_ += k;
    return k;
}

vorn::Result<std::size_t> FdReader::read_line(std::string& line) {
    std::size_t appended = 0;
    for (;;) {
        if (pos_ == end_) {
            if (auto f = fill(); !f) return vorn::fail(std::move(f.error()));
            if (end_ == 0) return appended;
        }
        const std::uint8_t* start = buf_.data() + pos_;
        const void* lf = std::memchr(start, '\n', end_ - pos_);
        std::size_t k = lf ? static_cast<const std::uint8_t*>(lf) - start + 1 : end_ - pos_;
        line.append(reinterpret_cast<const char*>(start), k);
        pos_ += k;
        appended += k;
        if (lf) return appended;
    }
}

FdWriter::FdWriter(int fd, Sigpipe sigpipe, std::size_t capacity)
    : fd_(fd), sigpipe_(sigpipe), capacity_(std::max<std::size_t>(capacity, 1)) {
    buf_.reserve(capacity_);
}

vorn::Status FdWriter::write_all(const std::uint8_t* src, std::size_t n) {
    if (n >= capacity_) {
        // A large block goes out together with what is buffered in front of it (a frame header), so the
        // reader is woken once for both.
        auto r = raw_write_all(fd_, buf_, {src, n}, sigpipe_);
        buf_.clear();
        return r;
    }
    if (buf_.size() + n > capacity_) {
        if (auto f = flush(); !f) return f;
    }
    buf_.insert(buf_.end(), src, src + n);
    return {};
}

vorn::Status FdWriter::flush() {
    auto r = raw_write_all(fd_, buf_, {}, sigpipe_);
    // What reached the descriptor is gone either way; a failed writer is not used again.
    buf_.clear();
    return r;
}

bool FdWriter::lent_taken() {
    if (!lent_out_) return true;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued != 0) return false;
    lent_out_ = false;
    return true;
}

vorn::Result<bool> FdWriter::write_lent(const std::uint8_t* src, std::size_t n) {
    // A small block is cheaper copied; one in front of an unread lent block would change pages the pipe
    // still holds (the set-aside head).
    if (!lends_ || n < capacity_ || !lent_taken()) return Writer::write_lent(src, n);
    lent_head_.assign(buf_.begin(), buf_.end());
    buf_.clear();
    iovec pieces[2] = {{lent_head_.data(), lent_head_.size()}, {const_cast<std::uint8_t*>(src), n}};
    bool refused = false;
    vorn::Status lent;
    // Marked before the call: a lend cut short by an error may have left pages in the pipe.
    lent_out_ = true;
    if (sigpipe_ == Sigpipe::Default) {
        lent = write_loop(fd_, pieces, 2, nullptr, &refused);
    } else {
        SigpipeHold hold;
        lent = write_loop(fd_, pieces, 2, &hold, &refused);
    }
    if (!lent) return vorn::fail(std::move(lent.error()));
    if (!refused) return true;
    lends_ = false;
    lent_out_ = false;
    if (auto w = raw_write_all(fd_, lent_head_, {src, n}, sigpipe_); !w)
        return vorn::fail(std::move(w.error()));
    return false;
}

vorn::Result<std::size_t> SliceReader::read(std::uint8_t* dst, std::size_t n) {
    std::size_t k = std::min(n, bytes_.size() - pos_);
    if (k > 0) std::memcpy(dst, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
}

vorn::Status BytesWriter::write_all(const std::uint8_t* src, std::size_t n) {
    bytes_.insert(bytes_.end(), src, src + n);
    return {};
}

Pipe::~Pipe() {
    close_read();
    close_write();
}

vorn::Status Pipe::open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return vorn::fail_errno(errno);
    read = fds[0];
    write = fds[1];
    return {};
}

int Pipe::take_read() { return std::exchange(read, -1); }
int Pipe::take_write() { return std::exchange(write, -1); }

void Pipe::close_read() {
    if (read >= 0) ::close(std::exchange(read, -1));
}

void Pipe::close_write() {
    if (write >= 0) ::close(std::exchange(write, -1));
}

}  // namespace vorn_ipc
