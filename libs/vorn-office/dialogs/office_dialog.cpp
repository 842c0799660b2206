#include "vorn-office/dialogs/office_dialog.hpp"

namespace vorn_office::dialogs {

PromptInput& PromptInput::operator=(PromptInput&& other) noexcept {
    if (this != &other) {
        release();
        input_ = other.input_;
        other.input_ = nullptr;
    }
    return *this;
}

void PromptInput::release() {
    // Once drawn, the prompt dialog owns the input and ends it with itself.
    if (input_ && !input_->parent()) input_->deleteLater();
    input_ = nullptr;
}

}  // namespace vorn_office::dialogs
