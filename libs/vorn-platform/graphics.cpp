#include "vorn-platform/graphics.hpp"

#include "vorn-platform/logging/logging.hpp"

namespace vorn_platform::graphics {

void probe_graphics() {
    logging::info("vorn_platform::graphics", "graphics: the backend is not probed on this OS");
}

}  // namespace vorn_platform::graphics
