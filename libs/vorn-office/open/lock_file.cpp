/*
 * Finds, reads and removes the lock file beside a document. remove_own_lock deletes it only after
 * the parsed holder matches both this host and the given profile; a lock that is missing or cannot
 * be parsed gives false.
 */
#include "vorn-office/open/lock_file.hpp"

#include <unistd.h>

#include <array>
#include <system_error>
#include <vector>

#include "vorn-files/save.hpp"
#include "vorn-ipc/file_url.hpp"

namespace vorn_office::open {

namespace fs = std::filesystem;

namespace {
std::string this_host() {
    std::array<char, 256> name{};
    // The last byte is left out and stays zero, so the name always ends inside the array.
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Needs folders that exist; otherwise the resolved paths are compared below.
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}
}  // namespace

fs::path lock_file_path(const fs::path& document) {
    return document.parent_path() / (".~lock." + document.filename().string() + "#");
}

std::optional<LockHolder> parse_lock(std::string_view text) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash takes the next character as plain text: "a\,b,c,d,e,f;" gives five fields,
        // the first being "a,b".
        if (c == '\\' && i + 1 < text.size()) {
            fields.back() += text[++i];
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == ';') {
            break;
        } else {
            fields.back() += c;
        }
    }
    // Fields after the fifth are ignored.
    if (fields.size() < 5) return std::nullopt;
    return LockHolder{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

std::optional<LockHolder> read_lock(const fs::path& document) {
    auto bytes = vorn_files::save::read_file_bytes(lock_file_path(document));
    if (!bytes) return std::nullopt;
    return parse_lock(*bytes);
}

bool held_by_profile(const LockHolder& holder, const fs::path& profile) {
    auto path = vorn_ipc::file_url_to_path(holder.profile);
    // The host must match too, because another machine can have a profile at the same path.
    return path && holder.host == this_host() && same_folder(*path, profile);
}

bool remove_own_lock(const fs::path& document, const fs::path& profile) {
    auto holder = read_lock(document);
    if (!holder || !held_by_profile(*holder, profile)) return false;
    std::error_code ec;
    return fs::remove(lock_file_path(document), ec);
}

}  // namespace vorn_office::open
