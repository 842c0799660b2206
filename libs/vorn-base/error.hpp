#pragma once
// The one failure type of every library: a kind and a short lower-case text, with context added in front.
#include <expected>
#include <string>
#include <string_view>

namespace vorn {

enum class ErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    BrokenPipe,
    InvalidInput,
    InvalidData,
    UnexpectedEof,
    WriteZero,
    TimedOut,
    Unsupported,
    Other,
};

// The kind's name as the logs write it ("NotFound", "InvalidInput", ...).
std::string_view kind_name(ErrorKind kind);

// The kind an errno value belongs to (ENOENT -> NotFound, EACCES -> PermissionDenied, ...).
ErrorKind kind_of_errno(int code);

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string message;
    int os_code = 0;  // the errno behind the failure, 0 when none

    Error() = default;
    Error(ErrorKind k, std::string m, int os = 0) : kind(k), message(std::move(m)), os_code(os) {}

    static Error other(std::string m) { return {ErrorKind::Other, std::move(m)}; }
    static Error invalid_input(std::string m) { return {ErrorKind::InvalidInput, std::move(m)}; }
    static Error invalid_data(std::string m) { return {ErrorKind::InvalidData, std::move(m)}; }
    // The system's text for an errno: "No such file or directory (os error 2)".
    static Error from_errno(int code);
    // from_errno with a context in front: "cannot open /x: No such file or directory (os error 2)".
    static Error from_errno(int code, std::string_view context);

    // "context: message", same kind and os code.
    Error context(std::string_view outer) const&;
    Error context(std::string_view outer) &&;

    const std::string& what() const { return message; }
    bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
    return std::unexpected<Error>(Error(kind, std::move(message)));
}
inline std::unexpected<Error> fail_errno(int code, std::string_view context = {}) {
    return std::unexpected<Error>(context.empty() ? Error::from_errno(code) : Error::from_errno(code, context));
}

// Adds context in front of a failed result, passes a success through.
template <class T>
Result<T> with_context(Result<T> r, std::string_view outer) {
    if (!r) return std::unexpected<Error>(std::move(r.error()).context(outer));
    return r;
}

}  // namespace vorn
