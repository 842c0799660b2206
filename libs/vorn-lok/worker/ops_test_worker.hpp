/*
 * Runs a worker process on pipes and lets tests talk to it in framed requests and replies. The
 * test's thread writes a request and reads frames until the reply comes; state records that arrive
 * in between are decoded and kept, and later waits search those before they read more. A second
 * thread gathers the child's stderr in a text shared under a mutex, which the log waits watch. The
 * fixture starts one child for a suite, waits until it reports that it is up, and wraps common
 * requests, so documents opened by one test are still there in the next.
 */
#pragma once
// A worker child for the request-handler engine tests: pipes on its three streams, a temporary profile,
// stderr collected on a thread, and pushed state records kept for the test to read.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/client/frames.hpp"

namespace vorn_lok::worker::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The body goes in as it is, so it must be well-formed ODF content with its own escapes. Braces in
// it are harmless, as only the template is read as a format string.
inline std::string text_document(std::string_view body) {
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" )"
        R"(office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>{}</office:text></office:body></office:document>
)",
        body);
}

// The stream closes when the function returns, so the content has been handed to the system before
// a worker is asked to open the path.
inline void write_file(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A default Reply has kind 0 and so is not ok; request returns one when the worker's output ends
// before the answer.
struct Reply {
    std::uint8_t kind = 0;
    vorn_ipc::Bytes payload;
    bool ok() const { return kind == 100; }
    std::string error() const {
        // A success gets a text of its own, so a test that expects a certain refusal shows plainly
        // that the request went through.
        if (kind == 100) return "(success)";
        auto r = client::ErrorReply::decode(payload);
        return r ? r->message : std::string("(no text)");
    }
};

// A pushed record as it arrived, in order with the replies.
struct Pushed {
    std::uint64_t doc = 0;
    client::DocState state;
};

class Worker {
  public:
    explicit Worker(const fs::path& profile) {
        int in[2], out[2], err[2];
        // Close-on-exec keeps the parent's pipe ends out of the new program, while dup2 clears the
        // flag on the child's descriptors 0 to 2. If the child kept the writing end of its own
        // stdin, it would never see that stream end.
        if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) std::abort();
        fs::create_directories(profile / "tmp");
        std::string tmpdir = (profile / "tmp").string();
        pid_ = ::fork();
        // If exec fails, _exit leaves at once with 127, without running the exit handlers and
        // static destructors the child copied from the test process.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::setenv("SAL_NOLOCK_PROFILE", "1", 1);
            ::setenv("SAL_DISABLESKIA", "1", 1);
            ::setenv("SAL_LOK_OPTIONS", "sc_print_twips_msgs", 1);
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            ::execl(VORN_LOK_WORKER_PATH, VORN_LOK_WORKER_PATH, VORN_LOK_DIR_DEFAULT, profile.c_str(),
                    nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The parent keeps only its own three ends. With its copies of the child's ends closed
        // above, reads of stdout and stderr reach their end once the child is gone.
        in_ = in[1];
        out_ = out[0];
        // Unbuffered, so that polling the descriptor tells whether a record waits.
        reader_ = std::make_unique<vorn_ipc::FdReader>(out_, 1);
        writer_ = std::make_unique<vorn_ipc::FdWriter>(in_);
        // The descriptor is captured by value because the array holding it is gone when the
        // constructor returns. The thread owns it from here and closes it.
        err_thread_ = std::thread([this, fd = err[0]] {
            vorn_ipc::FdReader r(fd);
            std::string line;
            while (true) {
                line.clear();
                auto n = r.read_line(line);
                if (!n || *n == 0) break;
                // Locked only after the read, so a quiet child does not block log() or
                // wait_for_log.
                std::lock_guard lock(mutex_);
                stderr_ += line;
                changed_.notify_all();
            }
            ::close(fd);
            std::lock_guard lock(mutex_);
            // Wakes those waiting for a line that can no longer come, so they need not sit out
            // their limit.
            stderr_closed_ = true;
            changed_.notify_all();
        });
    }
    // The order matters: the thread's read ends only when the child's stderr closes, so the child
    // is killed and reaped before the join. Joining first could wait forever on a living child.
    ~Worker() {
        if (in_ >= 0) ::close(in_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (err_thread_.joinable()) err_thread_.join();
        if (out_ >= 0) ::close(out_);
    }

    Reply request(client::RequestKind kind, const vorn_ipc::Bytes& payload = {}) {
        // Ids start at 1 and rise by one with each request.
        std::uint64_t id = ++next_id_;
        EXPECT_TRUE(vorn_ipc::write_frame(*writer_, client::kind_byte(kind), id, payload));
        while (true) {
            auto frame = read();
            if (!frame) return {};
            if (frame->kind == client::kStateRecordKind) {
                keep_record(*frame);
                continue;
            }
            // Only one request is under way at a time, so the first frame that is not a state
            // record must be its reply.
            EXPECT_EQ(frame->id, id);
            return {frame->kind, std::move(frame->payload)};
        }
    }
    template <class Request>
    Reply send(const Request& request) {
        // The parameter hides the method of the same name, hence this->.
        return this->request(Request::kind, request.encode());
    }

    // Reads pushed records until one for `doc` satisfies `test`, or the deadline passes.
    template <class Test>
    std::optional<client::DocState> wait_for_record(std::uint64_t doc, Test&& test,
                                                    std::chrono::milliseconds limit = 5000ms) {
        // A matching record may have come in during an earlier request, so the kept ones are tried
        // first, oldest first. A caller that needs a newer one calls forget_records beforehand.
        for (const auto& p : pushed_)
            if (p.doc == doc && test(p.state)) return p.state;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (!readable(left)) break;
            auto frame = read();
            if (!frame) break;
            // No request is open here, so only state records may arrive.
            if (frame->kind != client::kStateRecordKind) {
                ADD_FAILURE() << "a reply with no request";
                break;
            }
            if (auto p = keep_record(*frame); p && p->doc == doc && test(p->state)) return p->state;
        }
        return std::nullopt;
    }
    void forget_records() { pushed_.clear(); }
    const std::vector<Pushed>& records() const { return pushed_; }

    // Searches the whole log from the start, so a line written before the call counts as well. The
    // second search tells a found text from a wait that ended because stderr closed.
    bool wait_for_log(std::string_view text, std::chrono::seconds limit = 60s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            return stderr_.find(text) != std::string::npos || stderr_closed_;
        }) && stderr_.find(text) != std::string::npos;
    }
    std::string log() {
        std::lock_guard lock(mutex_);
        return stderr_;
    }

  private:
    std::optional<vorn_ipc::Frame> read() {
        auto frame = vorn_ipc::read_frame(*reader_, vorn_ipc::kFrameCap);
        // The outer test catches a read error and the inner one a clean end of the stream; during
        // a test both are failures.
        if (!frame || !*frame) {
            ADD_FAILURE() << "the worker's output ended";
            return std::nullopt;
        }
        return std::move(**frame);
    }
    bool readable(std::chrono::milliseconds limit) {
        pollfd p{out_, POLLIN, 0};
        // A hang-up counts as readable too, and the read that follows then reports the end.
        return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
    }
    std::optional<Pushed> keep_record(const vorn_ipc::Frame& frame) {
        auto record = client::decode_state_record(frame.payload);
        EXPECT_TRUE(record) << (record ? "" : record.error().message);
        if (!record) return std::nullopt;
        pushed_.push_back({record->first, record->second});
        // Returns a copy, since later records may move the vector's elements.
        return pushed_.back();
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::uint64_t next_id_ = 0;
    std::unique_ptr<vorn_ipc::FdReader> reader_;
    std::unique_ptr<vorn_ipc::FdWriter> writer_;
    // Started in the constructor's body, when the mutex, the condition and the text declared below
    // it already exist.
    std::thread err_thread_;
    // Guards stderr_ and stderr_closed_; the records and the request side belong to the test's
    // thread alone.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string stderr_;
    bool stderr_closed_ = false;
    std::vector<Pushed> pushed_;
};

// One worker for the whole test binary, with its own temporary folder.
class WorkerSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test binaries that run side by side apart; a folder left under the
        // same id is cleared first.
        root_ = fs::temp_directory_path() / fmt::format("vorn-worker-ops-{}", ::getpid());
        fs::remove_all(root_);
        fs::create_directories(root_ / "profile");
        // canonical resolves links and needs an existing path, so the folder is made before.
        worker_ = new Worker(fs::canonical(root_ / "profile"));
        ASSERT_TRUE(worker_->wait_for_log("lok-worker: up, profile")) << worker_->log();
    }
    static void TearDownTestSuite() {
        if (::getenv("VORN_TEST_SHOW_LOG")) std::cerr << worker_->log();
        // The child is stopped before its profile folder is removed.
        delete worker_;
        worker_ = nullptr;
        fs::remove_all(root_);
    }

    Worker& w() { return *worker_; }
    static fs::path file(std::string_view name) { return root_ / name; }

    std::uint64_t open(const fs::path& path) {
        Reply r = w().send(client::OpenRequest{vorn_ipc::file_url(path), ""});
        EXPECT_TRUE(r.ok()) << r.error();
        auto open = client::OpenReply::decode(r.payload);
        return open ? open->doc : 0;
    }
    std::uint64_t open_text(std::string_view name, std::string_view body) {
        write_file(file(name), text_document(body));
        return open(file(name));
    }
    std::uint64_t revision(std::uint64_t doc) {
        auto r = client::RevisionReply::decode(w().send(client::RevisionRequest{doc}).payload);
        // A failed reply gives the largest value, not 0, which could pass for a real revision.
        return r ? r->revision : ~std::uint64_t{0};
    }
    Reply command(std::uint64_t doc, std::string id, std::vector<std::string> args = {}) {
        return w().send(client::CommandRequest{doc, std::move(id), std::move(args)});
    }
    std::string values(std::uint64_t doc, std::string query) {
        Reply r = w().send(client::CommandValuesRequest{doc, std::move(query)});
        auto v = client::CommandValuesReply::decode(r.payload);
        return r.ok() && v ? v->json : "(" + r.error() + ")";
    }
    // Types a text one key at a time.
    void type(std::uint64_t doc, std::string_view text) {
        for (char c : text) {
            // The cast keeps a byte above 127 from becoming a huge code by sign extension. Each
            // byte is sent as one key, so the text should be ASCII.
            Reply r = w().send(client::KeyRequest{doc, static_cast<std::uint8_t>(c), 0});
            ASSERT_TRUE(r.ok()) << r.error();
        }
    }
    std::string selection_text(std::uint64_t doc) {
        Reply reply = w().send(client::SelectionTextRequest{doc});
        auto r = client::SelectionTextReply::decode(reply.payload);
        return reply.ok() && r ? std::string(r->text.begin(), r->text.end()) : "(" + reply.error() + ")";
    }

    static inline fs::path root_;
    static inline Worker* worker_ = nullptr;
};

}  // namespace vorn_lok::worker::testing
