/*
 * Each name costs two whole-document replacements, one to put its marker in and one to swap the
 * marker for its value. The first loop has to finish before the second starts: a value written
 * earlier would still be searched for later placeholders. Both loops rebuild the same marker from
 * the shared key and the column index.
 */
#include "vorn-doc/merge/run/fields.hpp"

#include <fmt/format.h>

#include <random>

namespace vorn_doc::merge::run {

namespace {

constexpr std::string_view kMarkerOpen = "\xEE\x80\x80";   // U+E000
constexpr std::string_view kMarkerClose = "\xEE\x80\x81";  // U+E001

// A forward, case-sensitive, plain-text replace-all over the whole document.
vorn::Status replace_all(vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& doc,
                         const std::string& search, const std::string& replacement) {
    return doc.run_command(client, "find.replace", {search, "false", "3", "0", "0", "1", replacement});
}

std::uint64_t fresh_key() {
    std::random_device device;
    // One draw is shifted into the upper 32 bits and the other fills the lower 32.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

std::string merge_marker(std::uint64_t key, std::size_t index) {
    return fmt::format("{}{:x}-{}{}", kMarkerOpen, key, index, kMarkerClose);
}

vorn::Status replace_merge_fields(vorn_lok::client::EngineClient& client,
                                  const vorn_lok::client::DocHandle& doc,
                                  const std::vector<std::string>& names,
                                  const std::vector<std::string>& values) {
    const std::uint64_t key = fresh_key();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (auto done = replace_all(client, doc, fmt::format("«{}»", names[i]), merge_marker(key, i)); !done)
            return done;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With two names and one value, column 1 gets an empty string, so its marker is removed.
        const std::string value = i < values.size() ? values[i] : std::string();
        if (auto done = replace_all(client, doc, merge_marker(key, i), value); !done) return done;
    }
    return {};
}

}  // namespace vorn_doc::merge::run
