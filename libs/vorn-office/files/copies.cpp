/*
 * Has the engine save a document into a work folder and hands the bytes back. files_copy_write
 * saves through save_owned_to, narrows the file's permissions and then reads it; the first step
 * that fails ends the call with its error.
 */
#include "vorn-office/files/copies.hpp"

#include <fmt/format.h>

#include "vorn-files/save.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::files {

namespace logging = vorn_platform::logging;

vorn::Status save_owned_to(vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& handle,
                           const std::filesystem::path& path, std::string_view format) {
    return handle.save_owned(client, vorn_ipc::file_url(path), format);
}

vorn::Result<std::string> files_copy_write(vorn_lok::client::EngineClient& client,
                                           const vorn_lok::client::DocHandle& handle,
                                           const std::filesystem::path& folder, std::string_view format) {
    auto path = folder / fmt::format("save.{}", format);
    if (auto saved = save_owned_to(client, handle, path, format); !saved) return vorn::fail(saved.error());
    // The copy may be of a password-protected document: only its user reads it.
    std::error_code ec;
    // The call replaces the mode, so group and others lose whatever access the save gave them; the
    // error_code form reports failure without throwing.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    // Stops before the read, so no bytes come back from a copy whose permissions could not be set.
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), path.string()));
    auto bytes = vorn_files::save::read_file_bytes(path);
    if (!bytes) return vorn::fail(bytes.error());
    logging::info("vorn_office::files", "office: the kernel wrote {} bytes of {}", bytes->size(), format);
    return bytes;
}

}  // namespace vorn_office::files
