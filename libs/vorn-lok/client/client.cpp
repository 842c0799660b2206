/*
 * Drives a worker process over its standard streams. A request is numbered from counter_, written
 * to the worker's input, and answered by the next item that the reader thread puts into the
 * ReplyChannel; replies are taken in order, and the id just confirms the match. State records skip
 * the channel and update the Feed. When the worker is lost, it is killed and reaped, and the error
 * carries its exit status and the last message kept by the relay. Shutdown runs once, at the
 * latest from the destructor.
 */
#include "vorn-lok/client/client.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "vorn-base/contract.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::client {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kTarget = "vorn_lok::client";
constexpr std::string_view kFramesTarget = "vorn_lok::client::frames";
constexpr std::uint8_t kShutdown = kind_byte(RequestKind::Shutdown);
constexpr std::uint8_t kReplyData = kind_byte(ReplyKind::Data);
constexpr std::uint8_t kReplyError = kind_byte(ReplyKind::Error);

// The error a reply 101 stands for: its text, of category other.
vorn::Error reply_error(const vorn_ipc::Bytes& payload) {
    auto reply = ErrorReply::decode(payload);
    // A payload that cannot be decoded gives the decoding error instead.
    if (!reply) return reply.error();
    return vorn::Error::other(std::move(reply->message));
}

}  // namespace

bool ReplyChannel::send(Item item) {
    {
        std::lock_guard g(mutex_);
        // The refusal tells reply_reader that nobody takes replies any more, and it ends.
        if (!receiver_open_) return false;
        items_.push_back(std::move(item));
    }
    ready_.notify_one();
    return true;
}

void ReplyChannel::close_sender() {
    {
        // Changed under the lock, so a receiver between its test and its sleep cannot miss the
        // wake-up.
        std::lock_guard g(mutex_);
        sender_open_ = false;
    }
    ready_.notify_all();
}

std::optional<ReplyChannel::Item> ReplyChannel::receive() {
    std::unique_lock g(mutex_);
    ready_.wait(g, [&] { return !items_.empty() || !sender_open_; });
    // Empty here means closed as well. Items queued before the close are handed out first, so the
    // reader's final failure still arrives.
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
}

void ReplyChannel::close_receiver() {
    std::lock_guard g(mutex_);
    receiver_open_ = false;
    items_.clear();
}

// Sets one inclusive range of ids whose data replies are to be split after head bytes. A new call
// replaces the range before it.
void ReplyChannel::expect_split(std::uint64_t first, std::uint64_t last, std::size_t head) {
    std::lock_guard g(mutex_);
    split_first_ = first;
    split_last_ = last;
    split_head_ = head;
}

std::optional<std::size_t> ReplyChannel::split_for(std::uint64_t id) {
    std::lock_guard g(mutex_);
    // With a range of 5 to 9 and a head of 16, id 7 gives 16 and id 10 gives nothing.
    if (id == 0 || id < split_first_ || id > split_last_) return std::nullopt;
    return split_head_;
}

// The body of the reader thread: reads frames until the stream ends, a read or a state record
// fails, or the receiver has closed.
void reply_reader(vorn_ipc::Reader& output, Feed& feed, ReplyChannel& channel) {
    // Closes the channel on each way out, so a waiting receive is not left asleep. Declared first,
    // it is destroyed last, after the final failure has been queued.
    struct CloseSender {
        ReplyChannel& c;
        ~CloseSender() { c.close_sender(); }
    } close_sender{channel};

    vorn::Error reason;
    auto unreadable = [&](vorn::Error e) {
        reason = std::move(e);
        logging::error(kFramesTarget, "lok: the worker output is unreadable: {}", reason.message);
    };
    while (true) {
        auto header = vorn_ipc::read_frame_header(output, vorn_ipc::kFrameCap);
        if (!header) {
            unreadable(std::move(header.error()));
            break;
        }
        // Success without a header means the output has ended. It is still a failure for whoever
        // waits for a reply.
        if (!*header) {
            reason = vorn::Error(vorn::ErrorKind::UnexpectedEof, "the lok worker closed its output");
            break;
        }
        const vorn_ipc::FrameHeader& h = **header;
        std::size_t head = h.length;
        // Just data replies are split; errors and state records are decoded from frame.payload and
        // must be whole there. The minimum keeps the head within the frame: a head of 16 on a
        // reply of 10 bytes leaves an empty tail.
        if (h.kind == kReplyData) {
            if (auto split = channel.split_for(h.id)) head = std::min<std::size_t>(*split, h.length);
        }
        ReplyFrame item{{h.kind, h.id, {}}, {}};
        auto read = vorn_ipc::read_payload(output, item.frame.payload, head);
        // Without a split, head is the full length and this reads zero bytes.
        if (read) read = vorn_ipc::read_payload(output, item.tail, h.length - head);
        if (!read) {
            unreadable(std::move(read.error()));
            break;
        }
        // A state record answers no request. Put into the channel, it would be taken for the next
        // reply and fail the id check.
        if (h.kind == kStateRecordKind) {
            auto record = decode_state_record(item.frame.payload);
            if (!record) {
                unreadable(std::move(record.error()));
                break;
            }
            logging::trace(kFramesTarget, "lok: state at event {} read", record->second.invalidations);
            feed.apply(record->first, std::move(record->second));
            continue;
        }
        if (!channel.send(std::move(item))) return;
    }
    // Marked before the failure is queued, so a requester woken by that failure finds the feed
    // already marked.
    feed.mark_gone();
    channel.send(vorn::fail(std::move(reason)));
}

void WorkerProcess::kill() {
    // Once the child is reaped, its pid may belong to another process, so a stored status rules
    // out the signal.
    if (!status_) ::kill(pid_, SIGKILL);
}

vorn::Result<int> WorkerProcess::wait() {
    // A child can be reaped just once; later calls get the stored status, where waitpid would
    // fail.
    if (status_) return *status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        // A signal handler may interrupt the wait, which says nothing about the child, so it is
        // tried again.
        if (errno != EINTR) return vorn::fail_errno(errno);
    }
    status_ = status;
    return status;
}

vorn::Result<std::optional<int>> WorkerProcess::try_wait() {
    if (status_) return status_;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0) {
        if (errno != EINTR) return vorn::fail_errno(errno);
    }
    // Zero means the child is still running: success with an empty value, as opposed to a failed
    // poll.
    if (got == 0) return std::optional<int>();
    status_ = status;
    return status_;
}

// Exit code 2 gives "exit status: 2"; a segmentation fault with a core file gives "signal: 11
// (SIGSEGV) (core dumped)".
std::string status_text(int wait_status) {
    if (WIFEXITED(wait_status)) return fmt::format("exit status: {}", WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) {
        int sig = WTERMSIG(wait_status);
        // Gives the name without its SIG, or null for a number it does not know, in which case the
        // number stands alone.
        const char* abbrev = ::sigabbrev_np(sig);
        std::string name = abbrev ? fmt::format(" (SIG{})", abbrev) : std::string();
        return fmt::format("signal: {}{}{}", sig, name, WCOREDUMP(wait_status) ? " (core dumped)" : "");
    }
    return fmt::format("unrecognised wait status: {} {:#x}", wait_status, wait_status);
}

EngineClient::EngineClient(pid_t pid, int stdin_fd, std::uint64_t number, std::filesystem::path profile)
    : channel_(std::make_shared<ReplyChannel>()),
      handshake_{HandshakeState::Unchecked{std::move(profile)}},
      stdin_fd_(stdin_fd),
      writer_(stdin_fd, vorn_ipc::kBufferSize),
      feed_(std::make_shared<Feed>()),
      number_(number),
      child_(pid) {}

std::unique_ptr<EngineClient> EngineClient::start(pid_t pid, int stdin_fd, int stdout_fd, int stderr_fd,
                                                  std::uint64_t number, std::filesystem::path profile) {
    std::unique_ptr<EngineClient> client(new EngineClient(pid, stdin_fd, number, std::move(profile)));
    client->relay_.emplace(vorn_ipc::relay::StderrRelay::start(stderr_fd, "lok-worker", logging::log_line));
    try {
        // The thread holds its own shares of the feed and the channel and does not touch the
        // client object. It also closes the output descriptor.
        client->reader_ = std::thread([fd = stdout_fd, feed = client->feed_, channel = client->channel_] {
            vorn_ipc::FdReader output(fd, vorn_ipc::kBufferSize);
            reply_reader(output, *feed, *channel);
            ::close(fd);
        });
    } catch (const std::system_error&) {
        vorn::contract_stop("failed to spawn thread");
    }
    return client;
}

EngineClient::~EngineClient() {
    // The order matters. Shutdown needs the reader to deliver its answer, so the receiver is
    // closed after it, and the join comes last because the reader may be blocked on the worker's
    // output until the worker is gone.
    if (auto down = shutdown(); !down)
        logging::warn(kTarget, "lok: shutdown failed: {}", down.error().message);
    channel_->close_receiver();
    ::close(stdin_fd_);
    if (reader_.joinable()) reader_.join();
}

vorn::Result<vorn_ipc::Bytes> EngineClient::request(RequestKind kind, std::span<const std::uint8_t> payload) {
    // send and exchange do not look at the handshake, so it has to be checked here.
    if (auto checked = handshake(); !checked) return vorn::fail(checked.error());
    return send(static_cast<std::uint8_t>(kind), payload);
}

// A reply of 100 bytes with a head of 16 comes back as 16 and 84 bytes in separate buffers, so the
// tail need not be copied out.
vorn::Result<EngineClient::SplitReply> EngineClient::request_split(RequestKind kind,
                                                                   std::span<const std::uint8_t> payload,
                                                                   std::size_t head) {
    if (auto checked = handshake(); !checked) return vorn::fail(checked.error());
    auto reply = exchange(static_cast<std::uint8_t>(kind), payload, head);
    if (!reply) return vorn::fail(std::move(reply.error()));
    return SplitReply{std::move(reply->frame.payload), std::move(reply->tail)};
}

vorn::Result<vorn_ipc::Bytes> EngineClient::send(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    auto reply = exchange(kind, payload, std::nullopt);
    if (!reply) return vorn::fail(std::move(reply.error()));
    return std::move(reply->frame.payload);
}

vorn::Result<ReplyFrame> EngineClient::exchange(std::uint8_t kind, std::span<const std::uint8_t> payload,
                                                std::optional<std::size_t> head) {
    // The id is spent even when the write fails.
    std::uint64_t id = ++counter_;
    // Announced before the write, because the reader thread may see the reply's header as soon as
    // the request is out.
    if (head) channel_->expect_split(id, id, *head);
    if (auto written = write_request(kind, id, payload); !written) return vorn::fail(written.error());
    return take_reply(kind, id);
}

std::vector<vorn::Result<vorn_ipc::Bytes>> EngineClient::request_all(std::span<const Pipelined> requests) {
    std::vector<vorn::Result<vorn_ipc::Bytes>> replies;
    // pipeline calls back once for each request in ascending order, so a reply's index is that of
    // its request.
    pipeline(requests, std::nullopt, [&](std::size_t, vorn::Result<ReplyFrame> reply) {
        if (reply)
            replies.emplace_back(std::move(reply->frame.payload));
        else
            replies.emplace_back(vorn::fail(std::move(reply.error())));
    });
    return replies;
}

// Hands over replies one by one on the calling thread. The callback must not make a request on
// this client: the replies still due would be taken first and fail its id check.
void EngineClient::request_all_split(std::span<const Pipelined> requests, std::size_t head,
                                     const std::function<void(std::size_t, vorn::Result<SplitReply>)>& each) {
    pipeline(requests, head, [&](std::size_t at, vorn::Result<ReplyFrame> reply) {
        if (reply)
            each(at, SplitReply{std::move(reply->frame.payload), std::move(reply->tail)});
        else
            each(at, vorn::fail(std::move(reply.error())));
    });
}

// Writes the requests before it takes a reply. Meanwhile the reader thread empties the worker's
// output into the channel, so the worker does not stall on a full pipe while it still has requests
// to read.
void EngineClient::pipeline(std::span<const Pipelined> requests, std::optional<std::size_t> head,
                            const std::function<void(std::size_t, vorn::Result<ReplyFrame>)>& each) {
    if (auto checked = handshake(); !checked) {
        // The callback is owed one result for each request, even if nothing is sent.
        for (std::size_t i = 0; i < requests.size(); ++i) each(i, vorn::fail(checked.error()));
        return;
    }
    // Ids are consecutive, so reply i must carry first + i. With counter_ at 7, three requests get
    // 8, 9 and 10.
    const std::uint64_t first = counter_ + 1;
    if (head && !requests.empty()) channel_->expect_split(first, first + requests.size() - 1, *head);
    std::size_t written = 0;
    std::optional<vorn::Error> unwritten;
    for (const Pipelined& r : requests) {
        auto sent = write_request(static_cast<std::uint8_t>(r.kind), ++counter_, r.payload);
        if (!sent) {
            unwritten = std::move(sent.error());
            break;
        }
        ++written;
    }
    // Taken even after a failed write; left in the channel, these replies would meet the next
    // request and fail its id check.
    for (std::size_t i = 0; i < written; ++i)
        each(i, take_reply(static_cast<std::uint8_t>(requests[i].kind), first + i));
    // One refused for its size is refused alone, the worker unharmed, and those after it are not sent; a
    // worker lost on a write fails every one not written.
    const bool lost = written < requests.size() && requests[written].payload.size() <= vorn_ipc::kFrameCap;
    // If the third of five requests is over the cap, the first two get their replies, the third
    // the size error, and the last two "not sent".
    for (std::size_t i = written; i < requests.size(); ++i)
        each(i, vorn::fail(i == written || lost ? *unwritten : vorn::Error::other("not sent")));
}

vorn::Status EngineClient::write_request(std::uint8_t kind, std::uint64_t id,
                                         std::span<const std::uint8_t> payload) {
    if (auto written = vorn_ipc::write_frame(writer_, kind, id, payload); !written) {
        // A payload over the cap is refused before a byte is written: the worker is unharmed.
        if (payload.size() > vorn_ipc::kFrameCap) return vorn::fail(written.error());
        // pipeline repeats the size test to tell a refused request from a lost worker, so the two
        // must agree.
        return vorn::fail(worker_lost(kind, written.error()));
    }
    return {};
}

vorn::Result<ReplyFrame> EngineClient::take_reply(std::uint8_t kind, std::uint64_t id) {
    auto item = channel_->receive();
    // No item means the channel is closed and drained; an item holding an error is the reason the
    // reader gave for stopping.
    if (!item) return vorn::fail(worker_lost(kind, vorn::Error::other("the reply reader stopped")));
    if (!*item) return vorn::fail(worker_lost(kind, item->error()));
    vorn_ipc::Frame& frame = (*item)->frame;
    // Replies are out of step with requests from here on, so the worker is given up.
    if (frame.id != id) return vorn::fail(worker_lost(kind, vorn_ipc::id_mismatch_error(id, frame.id)));
    if (frame.kind == kReplyData) return std::move(**item);
    // An error reply concerns this request alone, and the worker keeps running.
    if (frame.kind == kReplyError) return vorn::fail(reply_error(frame.payload));
    return vorn::fail(vorn::Error::invalid_data(fmt::format("unknown reply {}", frame.kind)));
}

vorn::Result<std::string> EngineClient::version_info() {
    auto reply = request(RequestKind::VersionInfo);
    if (!reply) return vorn::fail(reply.error());
    auto version = VersionInfoReply::decode(*reply);
    if (!version) return vorn::fail(version.error());
    return std::move(version->info);
}

// May run again for later replies of the same batch: the stored status and the kept message then
// give the same text.
vorn::Error EngineClient::worker_lost(std::uint8_t kind, const vorn::Error& error) {
    // The worker may have closed its output and still be alive, and the wait would then block. One
    // that has already died keeps its own status, as a signal does not change it.
    child_.kill();
    auto waited = child_.wait();
    std::string status = waited ? status_text(*waited) : waited.error().message;
    logging::error(kTarget, "lok: the worker failed on request {} ({})", kind, status);
    // Comes after the kill and the wait, because kept_text joins a thread that runs until the
    // worker's standard error closes.
    std::optional<std::string> kept = relay_ ? relay_->kept_text() : std::nullopt;
    std::string suffix = kept ? ": " + *kept : std::string();
    return vorn::Error(error.kind,
                       fmt::format("the lok worker failed: {} ({}){}", error.message, status, suffix));
}

vorn::Status EngineClient::shutdown() {
    if (shut_down_) return {};
    // Set before the attempt, so a failed shutdown is not repeated and the destructor's call after
    // an explicit one does nothing.
    shut_down_ = true;
    std::uint64_t id = ++counter_;
    std::optional<vorn::Error> remembered;
    bool answered = false;
    if (auto written = vorn_ipc::write_frame(writer_, kShutdown, id, {}); !written) {
        remembered = written.error();
    } else if (auto item = channel_->receive(); !item) {
        remembered = worker_lost(kShutdown, vorn::Error::other("the reply reader stopped"));
    } else if (!*item) {
        remembered = worker_lost(kShutdown, item->error());
    } else if ((*item)->frame.id != id) {
        // An answer with the wrong id is just noted here; the kill below ends the worker.
        remembered = vorn_ipc::id_mismatch_error(id, (*item)->frame.id);
    } else if ((*item)->frame.kind == kReplyData) {
        answered = true;
    } else if ((*item)->frame.kind == kReplyError) {
        remembered = reply_error((*item)->frame.payload);
    } else {
        std::string bytes = fmt::format("{}", fmt::join((*item)->frame.payload, ", "));
        remembered = vorn::Error::invalid_data(fmt::format("bad shutdown answer: ({}, {}, [{}])",
                                                           (*item)->frame.kind, (*item)->frame.id, bytes));
    }
    // A worker that has not confirmed might never exit, and the wait would block. After
    // worker_lost has reaped it, this does nothing.
    if (!answered) child_.kill();
    auto waited = child_.wait();
    if (!waited) {
        child_.kill();
        return vorn::fail(waited.error().kind,
                          "the lok worker could not be reaped: " + waited.error().message);
    }
    // The first failure goes ahead of the exit status, which after the kill may say no more than
    // SIGKILL.
    if (remembered) return vorn::fail(std::move(*remembered));
    if (!WIFEXITED(*waited) || WEXITSTATUS(*waited) != 0)
        return vorn::fail(vorn::Error::other("the lok worker exited as " + status_text(*waited)));
    logging::info(kTarget, "lok: worker down ({})", status_text(*waited));
    return {};
}

std::optional<std::string> EngineClient::exit_text() {
    // Does not block. If the worker has ended, this reaps it and stores the status, which a later
    // wait returns.
    auto polled = child_.try_wait();
    // A failed poll is reported as text too, so an empty result means the worker is still running.
    if (!polled) return polled.error().message;
    if (!*polled) return std::nullopt;
    return status_text(**polled);
}

}  // namespace vorn_lok::client
