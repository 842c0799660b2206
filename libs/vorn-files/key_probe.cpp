// Test program: asks for the recovery key from two threads at once, as a suite app's start would, and prints
// "store" or "own" with the key's SHA-256 (never the key), or "differ" when the threads got two keys.
// Usage: vorn-files-key-probe LOCK-FOLDER
#include <openssl/evp.h>

#include <cstdio>
#include <future>

#include "vorn-files/key.hpp"
#include "vorn-platform/logging/logging.hpp"

// After the logging header: Qt defines `emit` as a macro.
#include <QCoreApplication>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QCoreApplication app(argc, argv);
    if (!vorn_platform::logging::init_stderr_logger()) return 2;
    vorn_files::key::testing::lock_dir = argv[1];
    auto a = std::async(std::launch::async, [] { return vorn_files::key::recovery_key(); });
    auto b = std::async(std::launch::async, [] { return vorn_files::key::recovery_key(); });
    auto ka = a.get();
    auto kb = b.get();
    if (ka.key != kb.key || ka.from_store != kb.from_store) {
        std::puts("differ");
        return 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(ka.key.data(), ka.key.size(), digest, &len, EVP_sha256(), nullptr);
    std::printf("%s ", ka.from_store ? "store" : "own");
    for (unsigned i = 0; i < len; ++i) std::printf("%02x", digest[i]);
    std::printf("\n");
    return 0;
}
