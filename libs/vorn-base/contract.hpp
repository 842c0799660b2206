#pragma once
// A caller's broken contract stops the program: the text goes to the log (when one is set), to stderr, then abort.
#include <string_view>

namespace vorn {

[[noreturn]] void contract_stop(std::string_view text);

// The logger registers itself here so that a stop is also an error record of the log.
using ContractLogFn = void (*)(std::string_view text);
void set_contract_log(ContractLogFn fn);

}  // namespace vorn
