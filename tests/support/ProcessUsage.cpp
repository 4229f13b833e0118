#include "tests/support/ProcessUsage.h"

#include "platform/Win32.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <string>

namespace Pelora::Testing {
namespace {

// Empty for a value that is no handle.
std::wstring ReadHandleType(HANDLE handle) {
    static const auto query =
        FindExport<decltype(NtQueryObject)>(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject");
    struct {
        UNICODE_STRING name;
        char rest[512];
    } type = {};
    if (query(handle, ObjectTypeInformation, &type, sizeof(type), nullptr) != 0) return {};
    return {type.name.Buffer, type.name.Length / sizeof(wchar_t)};
}

}  // namespace

int CountThreads() {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 thread = {.dwSize = sizeof(thread)};
    int count = 0;
    for (BOOL found = Thread32First(snapshot.get(), &thread); found;
         found = Thread32Next(snapshot.get(), &thread)) {
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    }
    return count;
}

// Wine's GetProcessHandleCount always answers 0, so the table is probed: handles are small multiples
// of four, and the lowest free one is always used first.
int CountHandles() {
    constexpr int kGapThatEndsTheTable = 512;
    int count = 0;
    for (uintptr_t value = 4, gap = 0; gap < kGapThatEndsTheTable; value += 4, ++gap) {
        const std::wstring type = ReadHandleType(reinterpret_cast<HANDLE>(value));
        if (type.empty()) continue;
        count += type != L"Key";
        gap = 0;
    }
    return count;
}

int64_t MeasureResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<int64_t>(counters.WorkingSetSize);
}

}  // namespace Pelora::Testing
