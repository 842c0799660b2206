#pragma once
// Relays the worker's standard error, line by line, to a sink its caller gives (the window process passes
// its log's `log_line`): a worker record reappears with its own level and target, a native stack address
// line goes on as an error under the relay's label, other native output is withheld. The message of the last
// error-level record is kept for the failure text of a dead worker.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "vorn-base/log_level.hpp"
#include "vorn-base/named_mutex.hpp"

namespace vorn_ipc::relay {

// A worker record's "[<time> <level> <target> ...] <message>" prefix; the views point into the line.
struct LevelPrefix {
    vorn::LogLevel level;
    std::string_view target;
    std::string_view message;
};
std::optional<LevelPrefix> parse_level_prefix(std::string_view line);

// A native back-trace line: "<frame number> <name> 0x<address> ...", or glibc's
// "<module>(<symbol>+0x<offset>)[0x<address>]", the form the worker's fatal-signal stack takes here.
bool is_address_line(std::string_view line);

// Where the relayed lines go, called on the relay thread: a level, a target and the finished message.
using LineSink = std::function<void(vorn::LogLevel level, std::string_view target, std::string_view message)>;

// The message of the last error line, behind "the relay lock".
using KeptText = vorn::Guarded<std::optional<std::string>>;

// The body of the relay thread: reads `fd` to its end (or first read error), giving each line to `sink`
// and its own lines under `label`. Does not close `fd`.
void relay_lines(int fd, std::string_view label, KeptText& kept, const LineSink& sink);

class StderrRelay {
  public:
    // Starts the relay thread, which owns the read end `fd` and closes it when the stream ends.
    static StderrRelay start(int fd, std::string label, LineSink sink);

    StderrRelay(StderrRelay&&) noexcept = default;
    StderrRelay& operator=(StderrRelay&&) noexcept;
    ~StderrRelay();

    // Joins the relay thread unless joined before (it ends once the worker's standard error closes), then
    // gives a copy of the kept error message, none when no error line was seen.
    std::optional<std::string> kept_text();

  private:
    StderrRelay(std::shared_ptr<KeptText> kept, std::thread thread);

    std::shared_ptr<KeptText> kept_;
    std::thread thread_;
};

}  // namespace vorn_ipc::relay
