// The session lock a former run left in the app folder: whatever it holds, the check at start answers
// clean, crashed or discarded, or a read failure, and never a fault.
#include <stdlib.h>

#include <fstream>

#include "fuzz.hpp"
#include "vorn-files/crash.hpp"

namespace fs = std::filesystem;

VORN_FUZZ_TARGET {
    static const fs::path folder = [] {
        char name[] = "/tmp/vorn-fuzz-session-XXXXXX";
        if (!::mkdtemp(name)) vorn_fuzz::broken("no temporary folder");
        return fs::path(name);
    }();
    std::ofstream(folder / "session.lock", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto last = vorn_files::crash::check_last_run(folder);
    vorn_fuzz::check(last.has_value(), "a readable session lock fails the check");
    return 0;
}
