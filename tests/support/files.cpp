/*
 * Makes and removes temporary folders and moves whole files in and out of memory as plain bytes.
 */
#include "support/files.hpp"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vorn_test_support {

fs::path make_temp_dir(std::string_view stem) {
    // mkdtemp writes the chosen name over the X's, so it needs a string it can change.
    std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return fs::path(tmpl);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal; an exception leaving a destructor
    // would end the program.
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the return.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace vorn_test_support
