#pragma once
// Decoded images their owner no longer draws, kept until they can be dropped from the window's image store
// (the document view's tile cache) without pulling one from under a holder that still paints it.
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn_widgets::primitives::retired {

// Drops one image from the window's store; a failure comes back as its text.
using Release = std::function<std::optional<std::string>(const QImage&)>;

class RetiredImages {
  public:
    void retire(std::shared_ptr<const QImage> image);
    // Releases every image and empties the list.
    void release(const Release& drop);
    // Releases only the images nothing else holds; the others stay for a later call.
    void release_unshared(const Release& drop);
    std::size_t size() const { return images_.size(); }

  private:
    std::vector<std::shared_ptr<const QImage>> images_;
};

}  // namespace vorn_widgets::primitives::retired
