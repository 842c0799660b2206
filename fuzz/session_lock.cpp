// The session lock a former run left in the app folder: whatever it holds, the check at start answers
// clean, crashed or discarded, or a read failure, and never a fault.
#include <fstream>

#include "fuzz.hpp"
#include "vorn-files/crash.hpp"

namespace fs = std::filesystem;

VORN_FUZZ_TARGET {
    static const vorn_fuzz::TempFolder temp("vorn-fuzz-session");
    const fs::path& folder = temp.path;
    std::ofstream(folder / "session.lock", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto last = vorn_files::crash::check_last_run(folder);
    vorn_fuzz::check(last.has_value(), "a readable session lock fails the check");
    return 0;
}
