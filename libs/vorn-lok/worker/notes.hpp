#pragma once
// The queue between the stdin reader (and the engine's wake-ups) and the main thread: an unbounded channel
// of notes that knows when every sending end is gone.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "vorn-ipc/io.hpp"

namespace vorn_lok::worker {

// One item of the queue: a request frame read from stdin, a wake-up, or the clean end of stdin.
struct Note {
    enum class What { Frame, Wake, Closed };
    What what = What::Wake;
    std::uint8_t kind = 0;  // the frame's
    std::uint64_t id = 0;
    vorn_ipc::Bytes payload;
};

class NotesChannel;

// A sending end; copies share the channel. When the last sending end is dropped, a receiver that finds the
// queue empty learns that nothing more will come.
class NoteSender {
  public:
    explicit NoteSender(std::shared_ptr<NotesChannel> channel);
    NoteSender(const NoteSender& other);
    NoteSender& operator=(const NoteSender&) = delete;
    ~NoteSender();
    // False when the receiving end is gone; the note is then dropped. A wake-up while one already waits is
    // dropped as well: it would only make a request queued behind it wait one more turn of the engine's
    // loop, and the engine calls for wake-ups faster than its loop turns while it is busy.
    bool send(Note note);

  private:
    std::shared_ptr<NotesChannel> channel_;
};

class NoteReceiver {
  public:
    explicit NoteReceiver(std::shared_ptr<NotesChannel> channel) : channel_(std::move(channel)) {}
    NoteReceiver(const NoteReceiver&) = delete;
    ~NoteReceiver();

    enum class Status { Received, Empty, Disconnected };
    struct Received {
        Status status;
        Note note;  // with Status::Received
    };
    // Waits at most `timeout` (none: without limit; zero: not at all).
    Received receive(std::optional<std::chrono::nanoseconds> timeout);

  private:
    std::shared_ptr<NotesChannel> channel_;
};

// A channel with one receiving end and one sending end to start with.
std::pair<NoteSender, std::unique_ptr<NoteReceiver>> notes_channel();

class NotesChannel {
  private:
    friend class NoteSender;
    friend class NoteReceiver;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Note> queue_;
    bool wake_queued_ = false;
    int senders_ = 0;
    bool receiver_gone_ = false;
};

// The wait of a poll callback's timeout in microseconds: none below 0 (and for a deadline past the clock's
// range), else that many microseconds.
std::optional<std::chrono::nanoseconds> poll_wait(int timeout_us);

}  // namespace vorn_lok::worker
