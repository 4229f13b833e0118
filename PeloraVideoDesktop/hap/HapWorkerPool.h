#pragma once

#include <cstdint>

namespace Quen {

// The threads that decompress chunks for every Hap decoder of the process. They live from the first
// user's arrival to the last one's departure, so none is left when the library is unloaded.
namespace HapWorkerPool {

// Only the first user's count matters. Workers that cannot be started are done without.
void AddUser(int32_t workerCount) noexcept;
// The last user waits for the workers to end.
void RemoveUser() noexcept;

}  // namespace HapWorkerPool

using HapWorkFunction = void (*)(void* parameter, uint32_t index) noexcept;

// Runs work(parameter, index) for every index below the count and returns when all have run. A single
// chunk, and every chunk while there are no workers, runs on the calling thread.
void HapDispatchChunks(HapWorkFunction work, void* parameter, uint32_t count) noexcept;

}  // namespace Quen
