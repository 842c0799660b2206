/*
 * Passes notes from any number of senders to one receiver through a queue guarded by a mutex. A
 * send queues a note and signals; receive takes the oldest one, waiting until there is a note or
 * no sender is left. Wake notes are merged, so at most one is queued at a time.
 */
#include "vorn-lok/worker/notes.hpp"

namespace vorn_lok::worker {

NoteSender::NoteSender(std::shared_ptr<NotesChannel> channel) : channel_(std::move(channel)) {
    std::lock_guard lock(channel_->mutex_);
    ++channel_->senders_;
}

// Delegating makes the copy count as a sender of its own.
NoteSender::NoteSender(const NoteSender& other) : NoteSender(other.channel_) {}

NoteSender::~NoteSender() {
    {
        std::lock_guard lock(channel_->mutex_);
        --channel_->senders_;
    }
    // A waiting receiver must wake to see that the count has reached 0.
    channel_->ready_.notify_all();
}

bool NoteSender::send(Note note) {
    {
        std::lock_guard lock(channel_->mutex_);
        if (channel_->receiver_gone_) return false;
        if (note.what == Note::What::Wake) {
            // The queued Wake will serve this one too, so the send counts as delivered.
            if (channel_->wake_queued_) return true;
            channel_->wake_queued_ = true;
        }
        channel_->queue_.push_back(std::move(note));
    }
    channel_->ready_.notify_one();
    return true;
}

NoteReceiver::~NoteReceiver() {
    std::lock_guard lock(channel_->mutex_);
    channel_->receiver_gone_ = true;
    channel_->queue_.clear();
}

NoteReceiver::Received NoteReceiver::receive(std::optional<std::chrono::nanoseconds> timeout) {
    std::unique_lock lock(channel_->mutex_);
    auto ready = [&] { return !channel_->queue_.empty() || channel_->senders_ == 0; };
    if (!timeout) {
        channel_->ready_.wait(lock, ready);
    } else if (timeout->count() > 0) {
        // A timeout of zero or less skips the wait and just polls.
        channel_->ready_.wait_for(lock, *timeout, ready);
    }
    // Queued notes are handed out before a disconnect is reported, so none is lost when the last
    // sender goes.
    if (!channel_->queue_.empty()) {
        Received received{Status::Received, std::move(channel_->queue_.front())};
        channel_->queue_.pop_front();
        if (received.note.what == Note::What::Wake) channel_->wake_queued_ = false;
        return received;
    }
    return {channel_->senders_ == 0 ? Status::Disconnected : Status::Empty, Note{}};
}

std::pair<NoteSender, std::unique_ptr<NoteReceiver>> notes_channel() {
    auto channel = std::make_shared<NotesChannel>();
    NoteSender sender(channel);
    return {std::move(sender), std::make_unique<NoteReceiver>(channel)};
}

std::optional<std::chrono::nanoseconds> poll_wait(int timeout_us) {
    // Negative means wait without limit, 0 polls, and 250 waits up to 250 microseconds.
    if (timeout_us < 0) return std::nullopt;
    return std::chrono::microseconds(timeout_us);
}

}  // namespace vorn_lok::worker
