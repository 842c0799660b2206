/*
 * Starts the document worker as a child process and talks to it in frames over its standard
 * streams. One thread collects the frames it sends and another its log; both append under a mutex
 * and notify, while the test thread waits on conditions over that shared data. Replies are taken
 * in order by a cursor, and state records, which arrive between them, stay in the same list and
 * are searched or merged by position. The suite at the end shares one worker among its tests and
 * wraps the common requests.
 */
#include "support/worker.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/frame.hpp"

namespace vorn_test_support {

namespace fs = std::filesystem;
namespace client = vorn_lok::client;
using namespace std::chrono_literals;

namespace {

// Reads the worker's output until it ends or `stop` is signalled, which reads as the end.
class StoppableReader final : public vorn_ipc::Reader {
  public:
    StoppableReader(int fd, int stop) : fd_(fd), stop_(stop) {}
    vorn::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
        for (;;) {
            // Waits on both descriptors, because a thread blocked in read() alone could not be
            // woken by the test. The stop descriptor is never read, so once signalled it stays
            // signalled.
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return vorn::fail(vorn::Error::from_errno(errno));
            }
            // Checked first, so a stop wins over output that is still waiting.
            if (p[1].revents) return 0;
            ssize_t got = ::read(fd_, dst, n);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return vorn::fail(vorn::Error::from_errno(errno));
            return static_cast<std::size_t>(got);
        }
    }

  private:
    int fd_;
    int stop_;
};

}  // namespace

std::string WorkerReply::error() const {
    if (ok()) return "(success)";
    auto r = client::ErrorReply::decode(payload);
    return r ? r->message : std::string("(no text)");
}

std::string text_document(std::string_view body) {
    // The body goes in as it is, so it must already be valid markup such as text:p elements, with
    // special characters escaped. The XML declaration has to be the very first thing in the file.
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" )"
        R"(office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>{}</office:text></office:body></office:document>
)",
        body);
}

WorkerChild::WorkerChild(const fs::path& profile, const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) std::abort();
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (stop_ < 0) std::abort();
    fs::create_directories(profile / "tmp");
    std::string tmpdir = (profile / "tmp").string();
    // argv points into these strings, so the list must be complete before the pointers are taken.
    std::vector<std::string> argv_text = {VORN_LOK_WORKER_PATH, VORN_LOK_DIR_DEFAULT, profile.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // In the child the pipe ends become the standard streams and the environment is set before the
    // program is replaced. If execv fails, the child leaves with 127, the shell's code for a
    // command that was not found.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::setenv("SAL_NOLOCK_PROFILE", "1", 1);
        ::setenv("SAL_DISABLESKIA", "1", 1);
        ::setenv("SAL_LOK_OPTIONS", "unipoll:sc_print_twips_msgs", 1);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    writer_ = std::make_unique<vorn_ipc::FdWriter>(in_);
    out_thread_ = std::thread([this] { read_output(out_); });
    // The error pipe belongs to this thread, which closes it at the end; the output pipe stays
    // with the object, since close_stdout() closes it.
    err_thread_ = std::thread([this, fd = err[0]] { read_errors(fd); });
}

WorkerChild::~WorkerChild() {
    if (in_ >= 0) ::close(in_);
    // A reaped process id may already belong to another process, so it must not be signalled.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // The order matters: the log thread ends when the dead worker's error stream closes, and stop_
    // goes last because close_stdout() writes to it.
    close_stdout();
    if (err_thread_.joinable()) err_thread_.join();
    ::close(stop_);
}

void WorkerChild::read_output(int fd) {
    StoppableReader r(fd, stop_);
    while (true) {
        // Reads without the lock, since this can block for as long as the worker is silent.
        auto frame = vorn_ipc::read_frame(r, vorn_ipc::kFrameCap);
        std::lock_guard lock(mutex_);
        // A read error and a normal end both finish the loop. Leaving it releases this lock, so
        // taking the mutex again below cannot deadlock.
        if (!frame || !*frame) break;
        frames_.push_back({(*frame)->kind, (*frame)->id, std::move((*frame)->payload)});
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    changed_.notify_all();
}

void WorkerChild::read_errors(int fd) {
    vorn_ipc::FdReader r(fd);
    std::string line;
    while (true) {
        line.clear();
        auto n = r.read_line(line);
        if (!n || *n == 0) break;
        std::lock_guard lock(mutex_);
        stderr_ += line;
        changed_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    stderr_closed_ = true;
    changed_.notify_all();
}

WorkerReply WorkerChild::request(std::uint8_t kind, const vorn_ipc::Bytes& payload) {
    std::uint64_t id = ++next_id_;
    EXPECT_TRUE(vorn_ipc::write_frame(*writer_, kind, id, payload));
    // The search begins after the last reply taken and passes over state records. With reply,
    // record, record, reply and next_reply_ at 1, it stops at 3 and next_reply_ becomes 4. The
    // index survives between checks, so no frame is looked at twice.
    std::size_t at = next_reply_;
    auto reply_found = [&] {
        for (; at < frames_.size(); ++at)
            if (frames_[at].kind != client::kStateRecordKind) return true;
        return false;
    };
    if (!wait(60s, reply_found, [&] { return output_ended_; })) {
        ADD_FAILURE() << "no reply to request kind " << int(kind) << "\n" << log();
        return {};
    }
    std::lock_guard lock(mutex_);
    next_reply_ = at + 1;
    // The reference is valid just while the lock is held, because the reader thread may grow the
    // list and move its frames. The reply therefore carries a copy, along with its position for
    // the record searches.
    const WorkerFrame& frame = frames_[at];
    EXPECT_EQ(frame.id, id);
    return {frame.kind, frame.payload, at};
}

void WorkerChild::send_raw(std::span<const std::uint8_t> bytes) {
    // Bypasses the framing, so a test can send incomplete or malformed input.
    EXPECT_TRUE(writer_->write_all(bytes.data(), bytes.size()));
    EXPECT_TRUE(writer_->flush());
}

void WorkerChild::close_stdin() {
    ::close(in_);
    in_ = -1;
}

void WorkerChild::close_stdout() {
    // A second call does nothing, which lets a test close the stream early and the destructor call
    // this again.
    if (!out_thread_.joinable()) return;
    std::uint64_t one = 1;
    if (::write(stop_, &one, sizeof one) != sizeof one) std::abort();
    // The thread must be finished before the descriptor closes, or it could poll a number that has
    // been given to another file.
    out_thread_.join();
    ::close(out_);
    out_ = -1;
}

bool WorkerChild::output_ended() {
    wait(
        60s, [&] { return output_ended_; }, [] { return false; });
    std::lock_guard lock(mutex_);
    // True when nothing follows the last reply taken. With next_reply_ at 3, three frames pass and
    // a fourth fails, even if it is a state record.
    return output_ended_ && frames_.size() == next_reply_;
}

WorkerFrame WorkerChild::frame(std::size_t at) {
    // An index past the end throws std::out_of_range.
    std::lock_guard lock(mutex_);
    return frames_.at(at);
}

std::vector<WorkerFrame> WorkerChild::frames() {
    std::lock_guard lock(mutex_);
    // Returns a copy, which the caller can read without the lock.
    return frames_;
}

std::optional<client::DocState> WorkerChild::wait_for_record(
    std::uint64_t doc, const std::function<bool(const client::DocState&)>& test,
    std::chrono::milliseconds limit) {
    std::optional<client::DocState> found;
    // Starts at the first frame, so a record that came before the call also counts. The test sees
    // each record by itself, not merged with earlier ones.
    std::size_t scanned = 0;
    wait(
        limit,
        [&] {
            for (; scanned < frames_.size() && !found; ++scanned) {
                if (frames_[scanned].kind != client::kStateRecordKind) continue;
                auto record = client::decode_state_record(frames_[scanned].payload);
                EXPECT_TRUE(record) << (record ? "" : record.error().message);
                if (record && record->first == doc && test(record->second)) found = std::move(record->second);
            }
            return found.has_value();
        },
        [&] { return output_ended_; });
    return found;
}

std::optional<client::DocState> WorkerChild::records_after(
    std::size_t from, std::uint64_t doc, const std::function<bool(const client::DocState&)>& done) {
    std::optional<client::DocState> merged;
    wait(
        30s,
        [&] {
            // Merges again from the start position at each check. The last merged state is
            // returned even if done never held, so callers must check it.
            merged = merge(from, frames_.size(), doc);
            return merged && done(*merged);
        },
        [&] { return output_ended_; });
    return merged;
}

std::optional<client::DocState> WorkerChild::records_between(std::size_t from, std::size_t to,
                                                             std::uint64_t doc) {
    std::lock_guard lock(mutex_);
    // merge() takes no lock itself, so the mutex must be held around it. The range includes from
    // and leaves out to.
    return merge(from, to, doc);
}

std::size_t WorkerChild::records_before(std::size_t before, std::uint64_t doc) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Stops at the end of the list when before lies beyond it. Records that do not decode are
    // passed over without failing the test.
    for (std::size_t i = 0; i < before && i < frames_.size(); ++i) {
        if (frames_[i].kind != client::kStateRecordKind) continue;
        auto record = client::decode_state_record(frames_[i].payload);
        if (record && record->first == doc) ++n;
    }
    return n;
}

std::optional<client::DocState> WorkerChild::merge(std::size_t from, std::size_t to, std::uint64_t doc) {
    client::Feed feed;
    feed.insert(doc);
    // Applies the document's records in order of arrival, so the result reflects the whole range
    // and not just its last record.
    for (std::size_t i = from; i < to && i < frames_.size(); ++i) {
        if (frames_[i].kind != client::kStateRecordKind) continue;
        EXPECT_EQ(frames_[i].id, client::kPushedId);
        auto record = client::decode_state_record(frames_[i].payload);
        EXPECT_TRUE(record) << record.error().message;
        if (record) feed.apply(record->first, std::move(record->second));
    }
    auto watched = feed.watch(doc, 0, [] {});
    return watched ? *watched : std::nullopt;
}

bool WorkerChild::wait_for_log(std::string_view text, std::chrono::seconds limit) {
    // Searches the whole log so far, so text written before the call is found too. A closed error
    // stream ends the wait early.
    return wait(
        limit, [&] { return stderr_.find(text) != std::string::npos; }, [&] { return stderr_closed_; });
}

std::string WorkerChild::log() {
    std::lock_guard lock(mutex_);
    return stderr_;
}

int WorkerChild::wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // waitpid above has no time limit, so the worker must already be on its way out, for example
    // after close_stdin(). This flag then stops the destructor from killing it.
    reaped_ = true;
    // Waits for the rest of the error stream, so log() is complete afterwards. The result is the
    // raw wait status, not an exit code.
    wait(
        10s, [&] { return stderr_closed_; }, [] { return false; });
    return status;
}

// ---- WorkerSuite ----

void WorkerSuite::SetUpTestSuite() {
    // The process id keeps test programs that run side by side apart. A folder left by an earlier
    // process with the same id is removed first.
    root_ = fs::temp_directory_path() / fmt::format("vorn-worker-ops-{}", ::getpid());
    fs::remove_all(root_);
    fs::create_directories(root_ / "profile");
    // canonical() needs an existing path, so the profile folder is made before it.
    worker_ = new WorkerChild(fs::canonical(root_ / "profile"));
    ASSERT_TRUE(worker_->wait_for_log("lok-worker: up, profile")) << worker_->log();
}

void WorkerSuite::TearDownTestSuite() {
    if (::getenv("VORN_TEST_SHOW_LOG")) std::cerr << worker_->log();
    // The worker uses the profile inside root_, so it has to end before the folder is removed.
    delete worker_;
    worker_ = nullptr;
    fs::remove_all(root_);
}

std::uint64_t WorkerSuite::open(const fs::path& path) {
    WorkerReply r = w().send(client::OpenRequest{vorn_ipc::file_url(path), ""});
    EXPECT_TRUE(r.ok()) << r.error();
    auto open = client::OpenReply::decode(r.payload);
    // 0 stands for a failed open.
    return open ? open->doc : 0;
}

std::uint64_t WorkerSuite::open_text(std::string_view name, std::string_view body) {
    write_file(file(name), text_document(body));
    return open(file(name));
}

std::uint64_t WorkerSuite::revision(std::uint64_t doc) {
    auto r = client::RevisionReply::decode(w().send(client::RevisionRequest{doc}).payload);
    // An unreadable reply gives the largest 64-bit number, 2^64 - 1.
    return r ? r->revision : ~std::uint64_t{0};
}

WorkerReply WorkerSuite::command(std::uint64_t doc, std::string id, std::vector<std::string> args) {
    return w().send(client::CommandRequest{doc, std::move(id), std::move(args)});
}

std::string WorkerSuite::values(std::uint64_t doc, std::string query) {
    WorkerReply r = w().send(client::CommandValuesRequest{doc, std::move(query)});
    auto v = client::CommandValuesReply::decode(r.payload);
    // A failure comes back as its message in parentheses, so a failed comparison in a test shows
    // the reason.
    return r.ok() && v ? v->json : "(" + r.error() + ")";
}

void WorkerSuite::type(std::uint64_t doc, std::string_view text) {
    for (char c : text) {
        // Sends one key per byte, so the text should be ASCII: a character of several UTF-8 bytes
        // would arrive as several keys.
        WorkerReply r = w().send(client::KeyRequest{doc, static_cast<std::uint8_t>(c), 0});
        ASSERT_TRUE(r.ok()) << r.error();
    }
}

std::string WorkerSuite::selection_text(std::uint64_t doc) {
    WorkerReply reply = w().send(client::SelectionTextRequest{doc});
    auto r = client::SelectionTextReply::decode(reply.payload);
    return reply.ok() && r ? std::string(r->text.begin(), r->text.end()) : "(" + reply.error() + ")";
}

}  // namespace vorn_test_support
