#pragma once
// Writing a whole buffer through a system call that may write less than it was given.

#include <cstddef>
#include <functional>
#include <string_view>

namespace kelvash::platform {

enum class ChunkWrite {
  Done,
  Failed,    // the system reported an error
  NoProgress,  // the system reported success but took no byte: trying again would never end
};

// Hands `write` what is still unwritten, at most `maxChunk` bytes at a time, until all of it is
// written. `write` returns false on a system error and sets `written` to the bytes it took.
ChunkWrite WriteInChunks(std::string_view bytes, std::size_t maxChunk,
                         const std::function<bool(std::string_view chunk, std::size_t& written)>& write);

}  // namespace kelvash::platform
