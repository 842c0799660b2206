#pragma once
// The built worker program as a child of an engine test: pipes on its three streams and a temporary folder
// inside its profile. One thread keeps every frame of its output in arrival order, so a test sends requests,
// takes their replies in turn and sees where the pushed state records fall relative to them; another thread
// keeps its standard error.
//
//   WorkerChild w(profile);
//   ASSERT_TRUE(w.wait_for_log("lok-worker: up, profile")) << w.log();
//   WorkerReply r = w.send(client::OpenRequest{vorn_ipc::file_url(path), ""});
//   auto state = w.records_after(r.at, doc, [](const client::DocState& s) { return s.cursor.has_value(); });
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vorn-ipc/io.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/client/frames.hpp"

namespace vorn_test_support {

// A frame of the worker's output.
struct WorkerFrame {
    std::uint8_t kind = 0;
    std::uint64_t id = 0;
    vorn_ipc::Bytes payload;
};

struct WorkerReply {
    std::uint8_t kind = 0;  // 0 when no reply came
    vorn_ipc::Bytes payload;
    std::size_t at = 0;  // its place among the frames of the output
    bool ok() const { return kind == vorn_lok::client::kind_byte(vorn_lok::client::ReplyKind::Data); }
    // The failure text of a reply 101; "(success)" for a reply 100.
    std::string error() const;
};

// A flat text document with this body inside its office:text.
std::string text_document(std::string_view body);

class WorkerChild {
  public:
    // Starts the worker with the installed engine and this profile; `args` follow the profile.
    explicit WorkerChild(const std::filesystem::path& profile, const std::vector<std::string>& args = {});
    ~WorkerChild();
    WorkerChild(const WorkerChild&) = delete;
    WorkerChild& operator=(const WorkerChild&) = delete;

    // Sends a request and takes the next reply (replies come in request order); a reply of another id, or
    // none within a minute, fails the test.
    WorkerReply request(std::uint8_t kind, const vorn_ipc::Bytes& payload = {});
    WorkerReply request(vorn_lok::client::RequestKind kind, const vorn_ipc::Bytes& payload = {}) {
        return request(vorn_lok::client::kind_byte(kind), payload);
    }
    template <class Request>
    WorkerReply send(const Request& request) {
        return this->request(Request::kind, request.encode());
    }

    // Bytes to the worker's input as they are.
    void send_raw(std::span<const std::uint8_t> bytes);
    void close_stdin();
    // Stops reading the worker's output and closes its read end, so the worker's next write fails.
    void close_stdout();
    // Waits for the output to end; true when no frame came after the last reply taken.
    bool output_ended();

    WorkerFrame frame(std::size_t at);
    // Every frame of the output so far, in arrival order.
    std::vector<WorkerFrame> frames();
    // The first pushed record for `doc` that satisfies `test`, waiting up to `limit` for one to come.
    std::optional<vorn_lok::client::DocState> wait_for_record(
        std::uint64_t doc, const std::function<bool(const vorn_lok::client::DocState&)>& test,
        std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The document's state as a feed holds it after the records from frame `from` on, once `done` holds or
    // 30 seconds passed.
    std::optional<vorn_lok::client::DocState> records_after(
        std::size_t from, std::uint64_t doc,
        const std::function<bool(const vorn_lok::client::DocState&)>& done);
    // The document's records in frames [from, to), merged as a feed merges them.
    std::optional<vorn_lok::client::DocState> records_between(std::size_t from, std::size_t to,
                                                              std::uint64_t doc);
    // How many records for the document came before frame `before`.
    std::size_t records_before(std::size_t before, std::uint64_t doc);

    // Waits until the standard error holds the text; false when it ends or the deadline passes first.
    bool wait_for_log(std::string_view text, std::chrono::seconds limit = std::chrono::seconds(60));
    // The standard error so far.
    std::string log();
    // Waits for the worker to end and for its standard error to close; the wait status.
    int wait_exit();
    pid_t pid() const { return pid_; }

  private:
    void read_output(int fd);
    void read_errors(int fd);
    std::optional<vorn_lok::client::DocState> merge(std::size_t from, std::size_t to, std::uint64_t doc);
    // Waits under the lock until `pred` holds or `ended` does; whether `pred` holds.
    template <class Pred, class Ended>
    bool wait(std::chrono::milliseconds limit, Pred pred, Ended ended) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return pred() || ended(); });
        return pred();
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1;
    int out_ = -1;
    int stop_ = -1;  // an eventfd that ends the output thread
    std::uint64_t next_id_ = 0;
    std::size_t next_reply_ = 0;  // where the next reply is looked for
    std::unique_ptr<vorn_ipc::FdWriter> writer_;
    std::thread out_thread_;
    std::thread err_thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<WorkerFrame> frames_;
    bool output_ended_ = false;
    std::string stderr_;
    bool stderr_closed_ = false;
};

// One worker for the whole test binary, with its own temporary folder, and the requests tests make often.
class WorkerSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    WorkerChild& w() { return *worker_; }
    static std::filesystem::path file(std::string_view name) { return root_ / name; }

    std::uint64_t open(const std::filesystem::path& path);
    std::uint64_t open_text(std::string_view name, std::string_view body);
    std::uint64_t revision(std::uint64_t doc);
    WorkerReply command(std::uint64_t doc, std::string id, std::vector<std::string> args = {});
    // The command values' JSON, or the failure text in parentheses.
    std::string values(std::uint64_t doc, std::string query);
    // Types a text one key at a time.
    void type(std::uint64_t doc, std::string_view text);
    std::string selection_text(std::uint64_t doc);

    static inline std::filesystem::path root_;
    static inline WorkerChild* worker_ = nullptr;
};

}  // namespace vorn_test_support
