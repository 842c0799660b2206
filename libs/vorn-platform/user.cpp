/*
 * Picks the name to sign with and the desktop's language tag, from the password database and the
 * environment. A name request falls from the configured text to the account's comment field and
 * then to USER, moving on only when the source before it is empty. A failed or empty account
 * lookup ends that chain with an error and does not reach USER.
 */
#include "vorn-platform/user.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "vorn-base/debug_text.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"

// After the logging header: Qt defines `emit` as a macro.
#include <QString>

namespace vorn_platform::user {

namespace {
constexpr std::string_view kTarget = "vorn_platform::user";
}

vorn::Result<std::string> author_or_user(std::string_view configured) {
    if (!configured.empty()) return std::string(configured);
    return full_user_name();
}

vorn::Result<std::optional<AccountEntry>> account_entry() {
    // sysconf gives -1 when it has no suggestion, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc;
    // getpwuid_r returns its error code directly, so rc is tested and not errno.
    while ((rc = ::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found)) == ERANGE)
        buf.resize(buf.size() * 2);  // an entry longer than the suggested size
    if (rc != 0) return vorn::fail_errno(rc);
    if (!found) return std::optional<AccountEntry>();
    // The passwd pointers lead into buf, which dies on return, so the fields are copied into
    // strings.
    auto field = [](const char* f) { return f ? std::optional<std::string>(f) : std::nullopt; };
    return std::optional<AccountEntry>(AccountEntry{field(found->pw_dir), field(found->pw_gecos)});
}

vorn::Result<std::string> full_user_name() {
    auto entry = account_entry();
    if (!entry) return vorn::fail(entry.error());
    // No entry and no error code: the lookup's own answer, "not found".
    if (!*entry) return vorn::fail_errno(ENOENT);
    return name_from_comment((*entry)->comment);
}

vorn::Result<std::string> name_from_comment(std::optional<std::string_view> gecos) {
    std::string field = vorn_ipc::utf8_lossy(gecos.value_or(""));
    // Without a comma, find gives npos and substr keeps the whole field.
    std::string first = field.substr(0, field.find(','));
    std::string name = QString::fromStdString(first).trimmed().toStdString();
    if (!name.empty()) return name;
    logging::info(kTarget, "user: no full name; the login name signs");
    const char* login = std::getenv("USER");
    if (!login) return vorn::fail(vorn::ErrorKind::Other, "no USER: environment variable not found");
    // Unlike the comment field, a login name with invalid bytes is refused, not repaired.
    if (!vorn_ipc::is_utf8(login))
        return vorn::fail(vorn::ErrorKind::Other, "no USER: environment variable was not valid unicode: " +
                                                      vorn::debug_text(vorn_ipc::utf8_lossy(login)));
    return std::string(login);
}

std::string system_locale() {
    if (auto forced = env::env_string("VORN_LOCALE")) return *forced;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = env::env_string(name);
        if (!value || value->empty()) continue;
        std::string tag = value->substr(0, value->find_first_of(".@"));
        for (char& c : tag)
            if (c == '_') c = '-';
        // Compared after the cut, so "C.UTF-8" gives "en" too.
        if (tag == "C" || tag == "POSIX") return "en";
        return tag;
    }
    return "en";
}

}  // namespace vorn_platform::user
