/*
 * Holds shared images until a caller-given function drops them from a store, either all at once or
 * only those with no other holder.
 */
#include "vorn-widgets/primitives/retired.hpp"

#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets::primitives::retired {

namespace {
void drop_all(std::vector<std::shared_ptr<const QImage>> images, const Release& drop) {
    for (auto& image : images) {
        // A failed drop is only logged; the image leaves the list all the same and is not retried.
        if (auto failure = drop(*image))
            vorn_platform::logging::error("vorn_widgets::primitives::retired",
                                          "images: a retired image stayed: {}", *failure);
        image.reset();
    }
}
}  // namespace

void RetiredImages::retire(std::shared_ptr<const QImage> image) { images_.push_back(std::move(image)); }

void RetiredImages::release(const Release& drop) { drop_all(std::exchange(images_, {}), drop); }

void RetiredImages::release_unshared(const Release& drop) {
    std::vector<std::shared_ptr<const QImage>> unshared, kept;
    // A count of 1 means this list is the sole holder; looping by reference keeps the count from
    // rising.
    for (auto& image : images_) (image.use_count() == 1 ? unshared : kept).push_back(std::move(image));
    images_ = std::move(kept);
    drop_all(std::move(unshared), drop);
}

}  // namespace vorn_widgets::primitives::retired
