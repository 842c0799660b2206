// The instance door: an even first byte makes the rest the door file's text; an odd one makes it all that
// a caller sends to the running copy over its connection. The copy answers and ends the conversation
// whatever the caller sends, and hands over paths only to a caller with the token.
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "fuzz.hpp"
#include "vorn-platform/instance/door.hpp"

namespace door = vorn_platform::instance::door;

namespace {

// The token the seeds carry: 32 bytes 0x00 to 0x1f.
constexpr std::array<std::uint8_t, door::kTokenSize> token_of_seeds() {
    std::array<std::uint8_t, door::kTokenSize> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i);
    return t;
}

void converse(std::span<const std::uint8_t> said) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) vorn_fuzz::broken("no socket pair");
    // The caller's bytes fit the socket's buffer (the fuzzer's inputs stay far below it), so they are all
    // written before the copy reads; then the caller stops sending.
    std::size_t put = 0;
    while (put < said.size()) {
        ssize_t n = ::write(ends[0], said.data() + put, said.size() - put);
        if (n <= 0) vorn_fuzz::broken("the caller's bytes do not fit the socket");
        put += static_cast<std::size_t>(n);
    }
    ::shutdown(ends[0], SHUT_WR);
    static constexpr auto token = token_of_seeds();
    bool handed = false;
    auto served = door::serve_door_caller(ends[1], token, [&](std::vector<std::filesystem::path>) {
        handed = true;
        return true;
    });
    vorn_fuzz::check(served.has_value() == handed, "a hand-over's outcome and its paths disagree");
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace

VORN_FUZZ_TARGET {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        (void)door::parse_door_file(vorn_fuzz::as_text(data + 1, size - 1));
    } else {
        converse({data + 1, size - 1});
    }
    return 0;
}
