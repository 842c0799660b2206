#pragma once
// The name that signs the user's changes and comments, and the desktop's language tag.
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_platform::user {

// The two fields of an account's password-database entry that the program reads; none where the entry
// has a null field.
struct AccountEntry {
    std::optional<std::string> home;     // pw_dir
    std::optional<std::string> comment;  // pw_gecos
};

// The password-database entry of this process's real user id; none when the database has no entry for it.
// Fails with the lookup's own errno-backed error.
vorn::Result<std::optional<AccountEntry>> account_entry();

// The configured author unchanged when it is not empty (spaces included), else full_user_name.
vorn::Result<std::string> author_or_user(std::string_view configured);

// The first comma-separated part of the account's comment field (GECOS), trimmed; when that is empty, the
// login name from USER (logging "user: no full name; the login name signs").
vorn::Result<std::string> full_user_name();

// The name that a comment field gives, or USER when it gives none; none of the account at all is the
// caller's failure. Split out so that comment fields can be tried without editing the account database.
vorn::Result<std::string> name_from_comment(std::optional<std::string_view> gecos);

// VORN_LOCALE unchanged when set; else the first non-empty of LC_ALL, LC_MESSAGES, LANG as a tag
// ("zh_CN.UTF-8" -> "zh-CN"); "C", "POSIX" and nothing at all give "en".
std::string system_locale();

}  // namespace vorn_platform::user
