#include "large_blocks.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace kestrolune::app {

void return_large_blocks_to_system() {
#ifdef M_MMAP_THRESHOLD
  // A fixed threshold also keeps the library from raising it.
  constexpr int threshold = 256 * 1024;
  mallopt(M_MMAP_THRESHOLD, threshold);
#endif
}

}  // namespace kestrolune::app
