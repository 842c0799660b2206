#pragma once
// GET over libcurl without the library's own redirects. Each response is read by a transfer thread of its own
// that hands the body over in chunks of at most 64 KiB; every wait for the peer (connect, head, each read) is
// bounded by the client's limit for it and by the stall time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_platform::update::http {

struct Client {
    std::optional<std::chrono::milliseconds> whole;  // the whole call, body included
    std::chrono::milliseconds connect{30000};
    std::optional<std::chrono::milliseconds> head;   // until the response head has arrived
    std::optional<std::chrono::milliseconds> stall;  // the longest wait for any byte
    std::uint64_t body_cap = 1 << 20;
};

inline constexpr std::size_t kChunk = 65536;

// What the body's next read gave within a wait.
struct Waiting {};
struct End {};
using Received = std::variant<Waiting, std::vector<std::uint8_t>, End, vorn::Error>;

class Response {
  public:
    ~Response();
    long status() const { return status_; }
    // The raw Location header; none when absent.
    const std::optional<std::string>& location() const { return location_; }
    std::optional<std::uint64_t> content_length() const { return content_length_; }

    // The next chunk, the end, a failure (a time-out has the kind TimedOut), or Waiting when nothing came
    // within the wait.
    Received next(std::chrono::milliseconds wait);
    // The whole body; a failure past the client's body cap.
    vorn::Result<std::vector<std::uint8_t>> read_all();

    struct Transfer;

  private:
    friend vorn::Result<std::unique_ptr<Response>> send_get(const Client&, const std::string&);
    Response() = default;
    std::shared_ptr<Transfer> transfer_;
    std::thread thread_;
    long status_ = 0;
    std::optional<std::string> location_;
    std::optional<std::uint64_t> content_length_;
};

// Sends one GET to an address that already passed the address rule and waits for the response head.
vorn::Result<std::unique_ptr<Response>> send_get(const Client& client, const std::string& url);

// A duration as it is usually written short: "30s", "250ms", "1.5s".
std::string short_duration(std::chrono::milliseconds d);

}  // namespace vorn_platform::update::http
