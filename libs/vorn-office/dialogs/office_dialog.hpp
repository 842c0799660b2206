#pragma once
// The one modal office dialog of a window and the password prompts waiting behind it. The host draws what
// the slot holds (dialog_queue.hpp has the operations): the unsaved-changes dialog "office-unsaved", the
// conflict dialog "office-conflict" and the password prompt "office-locked".
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <variant>

#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_office {
enum class CloseScope : std::uint8_t;
}

namespace vorn_office::dialogs {

struct Unsaved {
    std::uint64_t tab_id = 0;
    CloseScope scope{};
};

// A save that met a change on disk; scope None when the save belonged to no close.
struct Conflict {
    std::uint64_t tab_id = 0;
    CloseScope scope{};
};

// The prompt's text input, made for this prompt. The host's prompt dialog takes it as its child when drawn;
// an input that was never drawn goes with the slot.
class PromptInput {
  public:
    PromptInput() = default;
    explicit PromptInput(vorn_widgets::forms::text::TextInput* input) : input_(input) {}
    PromptInput(PromptInput&& other) noexcept : input_(other.input_) { other.input_ = nullptr; }
    PromptInput& operator=(PromptInput&& other) noexcept;
    PromptInput(const PromptInput&) = delete;
    PromptInput& operator=(const PromptInput&) = delete;
    ~PromptInput() { release(); }

    vorn_widgets::forms::text::TextInput* get() const { return input_.data(); }

  private:
    void release();
    QPointer<vorn_widgets::forms::text::TextInput> input_;
};

struct Password {
    std::filesystem::path path;
    PromptInput input;
    bool password_failed = false;  // the open that raised it had a non-empty password
    bool work_copy = false;        // a work copy's open, not a file opened in place
};

// A prompt waiting in `password_queue`; its input is made when it shows.
struct QueuedPrompt {
    std::filesystem::path path;
    bool password_failed = false;
    bool work_copy = false;
    bool operator==(const QueuedPrompt&) const = default;
};

using OfficeDialog = std::variant<std::monostate, Unsaved, Conflict, Password>;

}  // namespace vorn_office::dialogs
