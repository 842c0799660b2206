/*
 * Keeps the application's asset source in a function-local static made on first use; the pointer
 * handed out is borrowed from it.
 */
#include "vorn-qt/asset_source.hpp"

namespace vorn_qt {

namespace {
std::shared_ptr<const AssetSource>& installed() {
    static std::shared_ptr<const AssetSource> source;
    return source;
}
}  // namespace

void set_asset_source(std::shared_ptr<const AssetSource> source) { installed() = std::move(source); }
const AssetSource* asset_source() { return installed().get(); }

}  // namespace vorn_qt
