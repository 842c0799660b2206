#pragma once
// Byte streams under the frame codec: buffered readers and writers over pipe or socket descriptors, and
// in-memory ones. Interrupted system calls are retried; an end of stream inside an exact read is the
// unexpected-end error "failed to fill whole buffer".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_ipc {

using Bytes = std::vector<std::uint8_t>;

// A source of bytes. `read` gives at least one byte, or 0 at the end of the stream.
class Reader {
  public:
    virtual ~Reader() = default;
    virtual vorn::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) = 0;

    // Exactly n bytes, or UnexpectedEof "failed to fill whole buffer".
    vorn::Status read_exact(std::uint8_t* dst, std::size_t n);
};

// A sink of bytes. `write_all` may keep bytes in a buffer until `flush`.
class Writer {
  public:
    virtual ~Writer() = default;
    virtual vorn::Status write_all(const std::uint8_t* src, std::size_t n) = 0;
    virtual vorn::Status flush() = 0;

    // `write_all` for a block that the writer may hand on by reference instead of copying it. Gives whether
    // it did: a lent block must then stay allocated and unchanged until `lent_taken` answers true.
    virtual vorn::Result<bool> write_lent(const std::uint8_t* src, std::size_t n);
    // Whether no lent block waits to be read any more.
    virtual bool lent_taken() { return true; }
};

inline constexpr std::size_t kBufferSize = 8192;

// Buffered reader over a descriptor it does not own. Reads of at least the buffer's size that find the
// buffer empty go straight into the caller's memory.
class FdReader final : public Reader {
  public:
    explicit FdReader(int fd, std::size_t capacity = kBufferSize);
    vorn::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;
    // Appends the bytes up to and including the next line feed (or up to the end of the stream) to `line`;
    // gives the count appended, 0 at the end of the stream.
    vorn::Result<std::size_t> read_line(std::string& line);
    int fd() const { return fd_; }

  private:
    vorn::Status fill();

    int fd_;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// What a write to a pipe or socket whose reading end is closed does.
enum class Sigpipe {
    Hold,     // fail with the broken-pipe error; the process never sees SIGPIPE (the window process)
    Default,  // leave SIGPIPE to its disposition, which by default ends the process (the worker's stdout)
};

// Buffered writer over a descriptor it does not own. A write of at least the buffer's size goes out at once,
// in one system call with what is buffered in front of it. A lent block goes into a pipe by reference
// (vmsplice), together with what is buffered in front of it, which the writer sets aside for as long as the
// pipe may hold it; a block is lent only once the pipe has been read empty since the last one, so the
// reader never sees a lent page change. Any other descriptor takes it as a plain write.
class FdWriter final : public Writer {
  public:
    explicit FdWriter(int fd, std::size_t capacity = kBufferSize) : FdWriter(fd, Sigpipe::Hold, capacity) {}
    FdWriter(int fd, Sigpipe sigpipe, std::size_t capacity = kBufferSize);
    vorn::Status write_all(const std::uint8_t* src, std::size_t n) override;
    vorn::Status flush() override;
    vorn::Result<bool> write_lent(const std::uint8_t* src, std::size_t n) override;
    // True once the pipe holds no byte at all (FIONREAD), so none of a lent block either.
    bool lent_taken() override;
    int fd() const { return fd_; }

  private:
    int fd_;
    Sigpipe sigpipe_;
    std::size_t capacity_;
    std::vector<std::uint8_t> buf_;
    // What was buffered in front of the last lent block: the pipe may hold these bytes by reference too.
    std::vector<std::uint8_t> lent_head_;
    bool lent_out_ = false;
    // Cleared once the descriptor refused a vmsplice (it is no pipe).
    bool lends_ = true;
};

// A pipe whose two ends close on exec; a child's ends become its standard streams through dup2, which
// clears the flag on the copies only. Closes the ends it still holds when it goes.
struct Pipe {
    int read = -1;
    int write = -1;

    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe();

    // Fails with the errno-backed error of pipe2.
    vorn::Status open();
    int take_read();
    int take_write();
    void close_read();
    void close_write();
};

// Reads from bytes held elsewhere, which must outlive the reader.
class SliceReader final : public Reader {
  public:
    explicit SliceReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    vorn::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;
    std::size_t position() const { return pos_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Appends everything written to a byte vector; flushing does nothing.
class BytesWriter final : public Writer {
  public:
    vorn::Status write_all(const std::uint8_t* src, std::size_t n) override;
    vorn::Status flush() override { return {}; }
    Bytes& bytes() { return bytes_; }

  private:
    Bytes bytes_;
};

}  // namespace vorn_ipc
