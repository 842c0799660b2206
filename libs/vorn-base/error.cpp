/*
 * Turns errno values and error kinds into text and puts context in front of messages. An errno
 * passes through the kind mapping and the system's text into one Error that keeps the number, and
 * a later context goes further left, so the outermost step reads first.
 */
#include "vorn-base/error.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace vorn {

std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::NotFound: return "NotFound";
        case ErrorKind::PermissionDenied: return "PermissionDenied";
        case ErrorKind::AlreadyExists: return "AlreadyExists";
        case ErrorKind::BrokenPipe: return "BrokenPipe";
        case ErrorKind::InvalidInput: return "InvalidInput";
        case ErrorKind::InvalidData: return "InvalidData";
        case ErrorKind::UnexpectedEof: return "UnexpectedEof";
        case ErrorKind::WriteZero: return "WriteZero";
        case ErrorKind::TimedOut: return "TimedOut";
        case ErrorKind::Unsupported: return "Unsupported";
        case ErrorKind::Other: return "Other";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "Other";
}

ErrorKind kind_of_errno(int code) {
    switch (code) {
        case ENOENT: return ErrorKind::NotFound;
        case EACCES:
        case EPERM: return ErrorKind::PermissionDenied;
        case EEXIST: return ErrorKind::AlreadyExists;
        case EPIPE: return ErrorKind::BrokenPipe;
        case EINVAL: return ErrorKind::InvalidInput;
        case ETIMEDOUT: return ErrorKind::TimedOut;
        case ENOSYS:
        case EOPNOTSUPP: return ErrorKind::Unsupported;
        default: return ErrorKind::Other;
    }
}

Error Error::from_errno(int code) {
    char buf[256];
    // This form of strerror_r returns the text, which may lie in a static string instead of buf,
    // so only the returned pointer is used.
    const char* text = strerror_r(code, buf, sizeof buf);
    return {kind_of_errno(code), std::string(text) + " (os error " + std::to_string(code) + ")", code};
}

Error Error::from_errno(int code, std::string_view context) { return from_errno(code).context(context); }

Error Error::context(std::string_view outer) const& {
    Error e = *this;
    return std::move(e).context(outer);
}

Error Error::context(std::string_view outer) && {
    // Inserted back to front: "x" becomes ": x", then "open: x".
    message.insert(0, ": ");
    message.insert(0, outer);
    return std::move(*this);
}

}  // namespace vorn
