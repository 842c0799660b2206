#include "vorn-base/heap.hpp"

#include <malloc.h>

namespace vorn {

void keep_freed_memory() {
    // Blocks up to the largest threshold the library takes come from the heap, and a free top of the heap
    // goes back to the system only past 256 MB; fixing either also stops the library moving them itself.
    constexpr int kMapAbove = 32 * 1024 * 1024;
    constexpr int kTrimAbove = 256 * 1024 * 1024;
    (void)::mallopt(M_MMAP_THRESHOLD, kMapAbove);
    (void)::mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

}  // namespace vorn
