#pragma once
// What the scripted worker answers the properties tests' reads with.
#include <string>

#include "vorn-lok/client/scripted_worker.hpp"

namespace vorn_doc::props::testing {

// The font list: one font.
inline const std::string kFonts =
    vorn_lok::client::testing::ScriptedWorker::values_reply(R"({"commandValues": {"DejaVu Sans": []}})");

}  // namespace vorn_doc::props::testing
