#pragma once

#include "platform/Win32.h"

namespace Pelora {

// A kernel event, not signalled at first. False when the system could not make one.
class Event {
public:
    enum class Reset { Automatic, Manual };

    explicit Event(Reset reset) : handle_(CreateEventW(nullptr, reset == Reset::Manual, FALSE, nullptr)) {}

    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE Handle() const { return handle_.get(); }

    void Set() { SetEvent(Handle()); }
    void Clear() { ResetEvent(Handle()); }

    // False after the time-out.
    bool Wait(DWORD milliseconds = INFINITE) const {
        return WaitForSingleObject(Handle(), milliseconds) == WAIT_OBJECT_0;
    }

private:
    UniqueHandle handle_;
};

}  // namespace Pelora
