/*
 * Turns a document's URL into the absolute text without dot segments that the load is filed under.
 * The working folder serves as the base; both texts are split into parts, each part is chosen from
 * one of them, the path is cleaned and the parts are joined again. Apart from asking for the
 * working folder, this is work on text alone, so the file need not exist. The split parts are
 * views into the arguments and must not outlive them.
 */
#include "vorn-lok/worker/load_url.hpp"

#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "vorn-ipc/file_url.hpp"

namespace vorn_lok::worker {

namespace {

// A reference split into its parts; an absent part differs from an empty one.
struct Reference {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// A slash is refused, which keeps "a/b:c.odt" a relative path. The casts matter because the
// character tests are undefined for negative values.
bool is_scheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

Reference split(std::string_view text) {
    Reference r;
    // The fragment is cut first, then the query, so later marks stay inside them: "x?a#b?c" gives
    // path "x", query "a" and fragment "b?c".
    if (auto hash = text.find('#'); hash != std::string_view::npos) {
        r.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (auto question = text.find('?'); question != std::string_view::npos) {
        r.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (auto colon = text.find(':'); colon != std::string_view::npos && is_scheme(text.substr(0, colon))) {
        r.scheme = text.substr(0, colon);
        text = text.substr(colon + 1);
    }
    if (text.starts_with("//")) {
        auto end = text.find('/', 2);
        r.authority = text.substr(2, end == std::string_view::npos ? end : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    r.path = text;
    return r;
}

// Moves segments from the front of `in` to `out`. For "/a/b/../c", `out` grows to "/a/b", the ".."
// cuts it to "/a", and "/c" is added: "/a/c".
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./") || in.starts_with("/./")) {
            // Two characters go in both cases, so "/./x" keeps a slash and becomes "/x".
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // Drops the last finished segment with its slash. With nothing left to drop, ".." has
            // no effect: "/../../x" ends as "/x".
            auto last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // Searching from 1 passes over the leading slash, so a segment moves together with the
            // slash before it.
            auto next = in.find('/', 1);
            out += in.substr(0, next);
            in = next == std::string_view::npos ? std::string_view() : in.substr(next);
        }
    }
    return out;
}

}  // namespace

std::string resolve_url(std::string_view base_text, std::string_view url) {
    Reference ref = split(url);
    Reference base = split(base_text);
    // Starting from `ref` means the fragment comes from `url` and not from the base.
    Reference target = ref;
    std::string path;
    if (ref.scheme || ref.authority) {
        target.scheme = ref.scheme ? ref.scheme : base.scheme;
        path = remove_dot_segments(ref.path);
    } else {
        target.scheme = base.scheme;
        target.authority = base.authority;
        if (ref.path.empty()) {
            path = base.path;
            if (!ref.query) target.query = base.query;
        } else if (ref.path.starts_with('/')) {
            path = remove_dot_segments(ref.path);
        } else {
            // Keeps the base path through its last slash. Without a slash, npos + 1 wraps to 0 and
            // the base adds nothing.
            std::string merged(base.path.substr(0, base.path.rfind('/') + 1));
            merged += ref.path;
            path = remove_dot_segments(merged);
        }
    }
    std::string out;
    if (target.scheme) (out += *target.scheme) += ':';
    if (target.authority) (out += "//") += *target.authority;
    out += path;
    if (target.query) (out += '?') += *target.query;
    if (target.fragment) (out += '#') += *target.fragment;
    return out;
}

std::string engine_load_url(std::string_view url) {
    std::error_code ec;
    auto folder = std::filesystem::current_path(ec);
    // If the folder cannot be read, the root stands in; URLs with their own scheme resolve the
    // same either way.
    std::string base = ec ? std::string("file:///") : vorn_ipc::file_url(folder);
    if (!base.ends_with('/')) base += '/';
    return resolve_url(base, url);
}

}  // namespace vorn_lok::worker
