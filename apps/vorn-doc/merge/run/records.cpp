/*
 * Produces the output files one record after another, on the thread that calls it. Each record
 * opens the snapshot afresh, so values from one cannot reach the next, and is saved to a temporary
 * beside the snapshot that the next record reuses. A separate copy then creates the output, and
 * that step decides whether the name is still free. The path helpers serve the window beforehand,
 * to plan the names and look for clashes.
 */
#include "vorn-doc/merge/run/records.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "vorn-doc/merge/run/fields.hpp"
#include "vorn-ipc/file_url.hpp"

namespace vorn_doc::merge::run {

namespace fs = std::filesystem;
using vorn_lok::client::DocHandle;
using vorn_lok::client::EngineClient;

namespace {

// Creates `target` as a new file (never over an existing one) holding the bytes of `source`.
vorn::Status copy_to_new_file(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    // A failed stream open need not set errno, so a zero is reported as ENOENT instead of as an
    // error with no code.
    if (!in) return vorn::fail_errno(errno ? errno : ENOENT, source.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // O_EXCL with O_CREAT makes the existence check and the creation one step: an existing name,
    // even a symbolic link, fails with EEXIST.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return vorn::fail_errno(errno, target.string());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write may take fewer bytes than asked: if 4 of 10 go out, the next starts at offset 4.
        // Zero bytes is treated as a full disk, as retrying could loop forever.
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return vorn::fail_errno(code, target.string());
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write as late as close, so its result counts too.
    if (::close(fd) != 0) return vorn::fail_errno(errno, target.string());
    return {};
}

vorn::Status merge_one(EngineClient& client, const MergeJob& job, std::size_t index,
                       const fs::path& temporary) {
    auto doc = client.open(vorn_ipc::file_url(job.snapshot));
    if (!doc) return vorn::fail(std::move(doc.error()));
    vorn::Status filled = replace_merge_fields(client, *doc, job.names, job.records[index]);
    if (filled) filled = doc->save_as(client, vorn_ipc::file_url(temporary), job.format);
    // The document leaves the engine whatever happened; a failed fill or save is the one reported.
    vorn::Status closed = doc->close(client);
    if (!filled) return filled;
    if (!closed) return closed;
    return copy_to_new_file(temporary, job.outputs[index]);
}

}  // namespace

MergeResult run_merge_records(const MergeJob& job) {
    // The smaller size keeps the index valid in both lists.
    const std::size_t count = std::min(job.records.size(), job.outputs.size());
    const fs::path temporary = job.snapshot.parent_path() / fmt::format("record.{}", job.format);
    for (std::size_t i = 0; i < count; ++i) {
        vorn::Status done =
            job.worker->with([&](auto& client) { return merge_one(*client, job, i, temporary); });
        if (!done) return std::unexpected(MergeStop{i + 1, std::move(done.error())});
    }
    return job.outputs.size();
}

std::string merge_name_stem(const std::string& title) {
    const auto dot = title.rfind('.');
    // "a.b.odt" gives "a.b", while ".odt" stays whole because its dot is at position 0.
    if (dot == std::string::npos || dot == 0) return title;
    std::string stem = title.substr(0, dot);
    return stem.empty() ? title : stem;
}

std::vector<fs::path> merge_output_paths(const fs::path& folder, const std::string& stem, std::size_t count,
                                         const std::string& extension) {
    std::vector<fs::path> paths;
    for (std::size_t n = 1; n <= count; ++n)
        paths.push_back(folder / fmt::format("{} {}.{}", stem, n, extension));
    return paths;
}

std::optional<fs::path> first_existing(const std::vector<fs::path>& paths) {
    for (const auto& path : paths) {
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as existing, matching
        // what the exclusive create would refuse.
        if (fs::exists(fs::symlink_status(path, ec))) return path;
    }
    return std::nullopt;
}

}  // namespace vorn_doc::merge::run
