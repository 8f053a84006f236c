/*
 * Works through a shrinking view of the bytes, so a short write costs another round; an empty
 * buffer is Done without a call.
 */
#include "platform/chunked_write.h"

#include <algorithm>

namespace kelvash::platform {

ChunkWrite WriteInChunks(std::string_view bytes, std::size_t maxChunk,
                         const std::function<bool(std::string_view chunk, std::size_t& written)>& write) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (!write(bytes.substr(0, std::min(bytes.size(), maxChunk)), written)) return ChunkWrite::Failed;
    if (written == 0) return ChunkWrite::NoProgress;
    // Cutting off more than the view holds would be undefined behaviour.
    bytes.remove_prefix(std::min(written, bytes.size()));
  }
  return ChunkWrite::Done;
}

}  // namespace kelvash::platform
