#pragma once
// What the window's engine tests share: how long they wait on the engine, the clipboard a view needs, and
// looks into a document's text as the engine writes it.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "vorn-lok/client/doc.hpp"

namespace vorn_doc::testing {

// Generous: a loaded machine runs several engines at once, and a pane waits on several answers in a row.
inline constexpr auto kEngineDeadline = std::chrono::seconds(60);
inline constexpr auto kPaneDeadline = std::chrono::seconds(90);

// The clipboard a view needs, for tests that never copy.
class NoClipboard : public vorn_lok::client::Clipboard {
  public:
    vorn::Result<vorn_lok::client::ClipboardContent> read() override {
        return vorn_lok::client::ClipboardContent{};
    }
    vorn::Status write(const vorn_lok::client::ClipboardWrite&) override { return {}; }
};

inline bool holds(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// How often `part` stands in `text`.
inline std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace vorn_doc::testing
