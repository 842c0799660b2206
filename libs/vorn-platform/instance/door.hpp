#pragma once
// The single-instance door: the running copy listens on loopback and announces port, process id and token in
// `instance.door`; a second copy proves it read the announcement with the token, sends its launch files in
// frames of the engine protocol's layout and waits until the running copy's app took them.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-ipc/frame.hpp"

namespace vorn_platform::instance::door {

inline constexpr std::uint8_t kTokenFrame = 1;
inline constexpr std::uint8_t kFileFrame = 2;
inline constexpr std::uint8_t kEndFrame =
    3;  // from the caller: end of the list; from the holder: files taken
inline constexpr std::uint8_t kRefusedFrame = 4;
inline constexpr std::uint8_t kAcceptedFrame = 5;

inline constexpr std::uint32_t kAnswerCap = 64;
inline constexpr std::uint32_t kListCap = 131'072;
inline constexpr std::size_t kTokenSize = 32;
inline constexpr std::string_view kDoorFile = "instance.door";

// An owned descriptor, closed when dropped.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    ~Fd();
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

struct Door {
    std::array<std::uint8_t, kTokenSize> token{};
    Fd listener;
};

// What a caller reads from `instance.door`.
struct DoorFile {
    std::uint16_t port = 0;
    std::uint32_t pid = 0;
    std::vector<std::uint8_t> token;
};

// The first three white-space separated fields; InvalidData "an unreadable instance.door" when one is missing
// or does not parse.
vorn::Result<DoorFile> parse_door_file(std::string_view text);

// Binds 127.0.0.1 on a port of the system's choice and writes `instance.door` (mode 0600) in the app folder.
vorn::Result<Door> open_door(const std::filesystem::path& app_folder);

// The caller's side: retries every 100 ms until the limit as long as the running copy has not accepted the
// token. It speaks only to a door whose file names the process that holds `instance.lock`.
vorn::Status hand_over(const std::filesystem::path& app_folder,
                       const std::vector<std::filesystem::path>& files, std::chrono::milliseconds limit);

// Answers whether the app took the handed-over paths (possibly none). Called from several threads at once.
using HandOverSink = std::function<bool(std::vector<std::filesystem::path>)>;

// The holder's side of one connected caller, bounded by 5 s for every read of the exchange.
vorn::Status serve_door_caller(int stream, std::span<const std::uint8_t> token, const HandOverSink& sink);

// A frame on a door socket; none at a clean end of the stream.
vorn::Result<std::optional<vorn_ipc::Frame>> read_door_frame(vorn_ipc::Reader& stream, std::uint32_t cap);
vorn::Status write_door_frame(vorn_ipc::Writer& stream, std::uint8_t kind, std::uint64_t value,
                              std::span<const std::uint8_t> payload = {});

// Starts the detached thread "instance door" that accepts callers for the life of the process and serves each
// on its own thread "instance caller", logging failures at warn.
vorn::Status start_door_listener(Door door, HandOverSink sink);

}  // namespace vorn_platform::instance::door
