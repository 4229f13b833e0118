/*
 * Wraps a Windows critical section in a class that initializes it on construction and deletes it
 * on destruction, so no thread may hold or await it by then.
 */
#pragma once

#include "platform/Win32.h"

#include <mutex>

namespace Pelora {

inline CRITICAL_SECTION* InitializeLock(CRITICAL_SECTION* section) {
    InitializeCriticalSection(section);
    return section;
}

// Waits without a time-out, so the result is true whenever it returns.
inline bool EnterLock(CRITICAL_SECTION* section) {
    EnterCriticalSection(section);
    return true;
}

inline bool LeaveLock(CRITICAL_SECTION* section) {
    LeaveCriticalSection(section);
    return true;
}

// A recursive lock, held through std::lock_guard or std::unique_lock.
class CriticalSection {
public:
    CriticalSection() { InitializeLock(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    // Windows does not allow an initialized critical section to be copied or moved.
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { EnterLock(&section_); }
    void unlock() { LeaveLock(&section_); }

private:
    CRITICAL_SECTION section_;
};

}  // namespace Pelora
