#pragma once
// The window process's handle of one running worker: blocking requests with their replies, the reader thread
// that sorts the worker's output into replies and pushed state records, and the end of the worker.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-ipc/relay.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/handshake.hpp"

namespace vorn_lok::client {

struct DocHandle;

// A frame as the reply reader passes it on. A data reply whose request asked for a split keeps only the
// first bytes of its payload in `frame.payload` and the rest in `tail`.
struct ReplyFrame {
    vorn_ipc::Frame frame;
    vorn_ipc::Bytes tail;
};

// The queue from the reply reader to the client: frames and the reader's final error, first in first out.
// The reader is its only sender, so it reads as closed once the reader has ended.
class ReplyChannel {
  public:
    using Item = vorn::Result<ReplyFrame>;

    // False when the receiving client has gone; the item is dropped then.
    bool send(Item item);
    void close_sender();
    // The next item, waiting for one; none once the sender has closed and every item was taken.
    std::optional<Item> receive();
    void close_receiver();

    // Set before the requests go out: the data replies with ids `first` to `last` are read as `head`
    // payload bytes and a tail, so that a long tail (a tile's pixels) is read straight into the buffer that
    // keeps it.
    void expect_split(std::uint64_t first, std::uint64_t last, std::size_t head);
    // The head size expected for the reply with this id, none when it is read whole.
    std::optional<std::size_t> split_for(std::uint64_t id);

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Item> items_;
    bool sender_open_ = true;
    bool receiver_open_ = true;
    std::uint64_t split_first_ = 0;
    std::uint64_t split_last_ = 0;
    std::size_t split_head_ = 0;
};

// The body of the reply-reader thread: reads frames from the worker's output until it ends or cannot be read,
// merges pushed state records into the feed and passes every other frame on. At the end the feed is marked
// gone and the reason put into the channel, unless the client has gone before.
void reply_reader(vorn_ipc::Reader& output, Feed& feed, ReplyChannel& channel);

// The worker child process; a reaped child is neither signalled nor waited for again.
class WorkerProcess {
  public:
    explicit WorkerProcess(pid_t pid) : pid_(pid) {}
    pid_t pid() const { return pid_; }
    // SIGKILL unless reaped; failures are the caller's to ignore.
    void kill();
    // Waits for the end; the wait status.
    vorn::Result<int> wait();
    // The wait status when it has ended, none while it runs.
    vorn::Result<std::optional<int>> try_wait();

  private:
    pid_t pid_;
    std::optional<int> status_;
};

// "exit status: 0", "signal: 9 (SIGKILL)", "signal: 11 (SIGSEGV) (core dumped)".
std::string status_text(int wait_status);

class EngineClient {
  public:
    // Takes the started child and the parent's ends of its three pipes; starts the stderr relay and the reply
    // reader. No request is sent: the handshake runs before the first one.
    static std::unique_ptr<EngineClient> start(pid_t pid, int stdin_fd, int stdout_fd, int stderr_fd,
                                               std::uint64_t number, std::filesystem::path profile);
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;
    // Shuts the worker down (logging a failure) and reaps it.
    ~EngineClient();

    // Sends one request after the handshake and waits for its reply; the payload of a reply 100.
    vorn::Result<vorn_ipc::Bytes> request(RequestKind kind, std::span<const std::uint8_t> payload = {});
    // `request` for a reply whose first `head` payload bytes are wanted apart from the rest: the parts of a
    // reply 100 (a shorter payload is all head); a reply 101 fails as with `request`.
    struct SplitReply {
        vorn_ipc::Bytes head;
        vorn_ipc::Bytes tail;
    };
    vorn::Result<SplitReply> request_split(RequestKind kind, std::span<const std::uint8_t> payload,
                                           std::size_t head);
    // Several requests after the handshake, all written before the first reply is read, and each one's
    // reply as `request` gives it, in order. The worker serves them in order; those it may run one after
    // another without handing the engine the thread (a composition's end after its text, a revision read, a
    // paint after a paint) lose no round trip between them. Once the worker is lost every reply not yet read
    // fails.
    struct Pipelined {
        RequestKind kind;
        vorn_ipc::Bytes payload;
    };
    std::vector<vorn::Result<vorn_ipc::Bytes>> request_all(std::span<const Pipelined> requests);
    // `request_all` with every reply split as `request_split` splits it, each handed to `each` with its
    // place as soon as it is read.
    void request_all_split(std::span<const Pipelined> requests, std::size_t head,
                           const std::function<void(std::size_t, vorn::Result<SplitReply>)>& each);
    // The version check and render self-check, once per client; a failure is kept for every later request.
    vorn::Status handshake();
    // The engine's version information, a JSON object text.
    vorn::Result<std::string> version_info();
    // The orderly end: the shutdown request, then the worker's exit. Runs once; later calls succeed at once.
    vorn::Status shutdown();
    // How the worker ended, none while it runs.
    std::optional<std::string> exit_text();
    // The error of a request that lost the worker: kills and reaps it and adds its status and last error
    // line.
    vorn::Error worker_lost(std::uint8_t kind, const vorn::Error& error);

    // Documents and the author (defined with DocHandle, client/doc.cpp). An open enters the feed.
    vorn::Result<DocHandle> open_with_password(std::string_view url, std::string_view password);
    vorn::Result<DocHandle> open(std::string_view url);
    vorn::Result<DocHandle> open_delimited(std::string_view url, char32_t separator,
                                           std::optional<char32_t> quote, std::uint64_t encoding,
                                           std::span<const std::uint64_t> column_types);
    // The name is kept even when the worker refuses it.
    vorn::Status set_author(std::string name);
    const std::optional<std::string>& author() const { return author_; }

    std::uint64_t worker_number() const { return number_; }
    const std::shared_ptr<Feed>& feed() const { return feed_; }
    pid_t worker_pid() const { return child_.pid(); }

  private:
    EngineClient(pid_t pid, int stdin_fd, std::uint64_t number, std::filesystem::path profile);
    vorn::Result<vorn_ipc::Bytes> send(std::uint8_t kind, std::span<const std::uint8_t> payload);
    vorn::Result<ReplyFrame> exchange(std::uint8_t kind, std::span<const std::uint8_t> payload,
                                      std::optional<std::size_t> head);
    vorn::Status write_request(std::uint8_t kind, std::uint64_t id, std::span<const std::uint8_t> payload);
    vorn::Result<ReplyFrame> take_reply(std::uint8_t kind, std::uint64_t id);
    void pipeline(std::span<const Pipelined> requests, std::optional<std::size_t> head,
                  const std::function<void(std::size_t, vorn::Result<ReplyFrame>)>& each);
    // Kills and reaps a worker that failed its check, ignoring failures.
    void reject(const std::string& reason);

    std::shared_ptr<ReplyChannel> channel_;
    HandshakeState handshake_;
    int stdin_fd_;
    vorn_ipc::FdWriter writer_;
    std::shared_ptr<Feed> feed_;
    std::optional<vorn_ipc::relay::StderrRelay> relay_;
    std::uint64_t counter_ = 0;
    std::uint64_t number_;
    WorkerProcess child_;
    bool shut_down_ = false;
    std::optional<std::string> author_;
    std::thread reader_;
};

}  // namespace vorn_lok::client
