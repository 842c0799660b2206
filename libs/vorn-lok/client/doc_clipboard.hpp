#pragma once
// The document handles' clipboard over the desktop's system clipboard. Its calls are served on the UI
// thread; the handles make them outside "the worker lock".
#include "vorn-lok/client/doc.hpp"

namespace vorn_lok::client {

class SystemClipboard final : public Clipboard {
  public:
    vorn::Result<ClipboardContent> read() override;
    vorn::Status write(const ClipboardWrite& content) override;
};

}  // namespace vorn_lok::client
