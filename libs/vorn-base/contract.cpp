/*
 * Keeps one process-wide log function in an atomic, and stops the program with or without it.
 */
#include "vorn-base/contract.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace vorn {

namespace {
std::atomic<ContractLogFn> g_log{nullptr};
}

void set_contract_log(ContractLogFn fn) { g_log.store(fn); }

void contract_stop(std::string_view text) {
    // A single load serves the test and the call, so a concurrent change cannot slip a null in
    // between.
    if (auto fn = g_log.load()) fn(text);
    std::string line(text);
    line += '\n';
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::abort();
}

}  // namespace vorn
