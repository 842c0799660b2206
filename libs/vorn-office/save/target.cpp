#include "vorn-office/save/target.hpp"

#include <system_error>

namespace vorn_office::save {
namespace fs = std::filesystem;

namespace {

vorn::Error canonical_error(const fs::path& path, const std::error_code& ec) {
    return vorn::Error::from_errno(ec.value(), path.native());
}

}  // namespace

vorn::Result<fs::path> canonical_target(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (!ec) return canonical;
    if (ec != std::errc::no_such_file_or_directory) return vorn::fail(canonical_error(path, ec));
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..")
        return vorn::fail(vorn::ErrorKind::InvalidInput, "no file name");
    // A root has no parent; a bare name has an empty one, which does not resolve: the not-found error stands.
    fs::path parent = path.has_relative_path() ? path.parent_path() : fs::path(".");
    if (parent.empty()) return vorn::fail(canonical_error(path, ec));
    std::error_code parent_ec;
    fs::path folder = fs::canonical(parent, parent_ec);
    if (parent_ec) return vorn::fail(canonical_error(parent, parent_ec));
    return folder / name;
}

}  // namespace vorn_office::save
