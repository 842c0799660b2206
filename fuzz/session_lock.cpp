// The session lock a former run left in the app folder: whatever it holds, the check at start answers
// clean, crashed or discarded, or a read failure, and never a fault.
#include <fstream>

#include "fuzz.hpp"
#include "vorn-files/crash.hpp"
#include "vorn-ipc/utf8.hpp"

namespace fs = std::filesystem;

VORN_FUZZ_TARGET {
    static const vorn_fuzz::TempFolder temp("vorn-fuzz-session");
    const fs::path& folder = temp.path;
    std::ofstream(folder / "session.lock", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto last = vorn_files::crash::crash_check(folder);
    // A lock that is not UTF-8 is refused; any other text reads as a last run.
    const bool text = vorn_ipc::is_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
    vorn_fuzz::check(last.has_value() || !text, "a readable session lock fails the check");
    return 0;
}
