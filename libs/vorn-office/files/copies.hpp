#pragma once
// The engine never writes a user's file: it writes a copy into the tab's work folder, which the flows read
// back and store themselves. Callers hold "the worker lock".
#include <filesystem>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_office::files {

// Saves to path in format, and the written file becomes the document's own location in the engine.
vorn::Status save_owned_to(vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& handle,
                           const std::filesystem::path& path, std::string_view format);

// Has the engine write "save.{format}" in folder and returns its bytes. The file stays there; the next call
// overwrites it.
vorn::Result<std::string> files_copy_write(vorn_lok::client::EngineClient& client,
                                           const vorn_lok::client::DocHandle& handle,
                                           const std::filesystem::path& folder, std::string_view format);

}  // namespace vorn_office::files
