#pragma once

#include "include/PeloraPlayback.h"
#include "platform/Win32.h"

#include <atomic>

namespace Quen {

// A player's last error as the exports read it: the code once, the extended code until the next
// error. Any thread may report.
class PlayerError {
public:
    void Report(Pelora::PlayerErrorCode code) { code_ = code; }
    void Report(Pelora::PlayerErrorCode code, HRESULT extendedCode) {
        extendedCode_ = extendedCode;
        code_ = code;
    }
    Pelora::PlayerErrorCode Take() { return code_.exchange(Pelora::PlayerErrorCode::None); }
    HRESULT ExtendedCode() const { return extendedCode_; }
    void Clear() { Report(Pelora::PlayerErrorCode::None, S_OK); }

private:
    std::atomic<Pelora::PlayerErrorCode> code_ = Pelora::PlayerErrorCode::None;
    std::atomic<HRESULT> extendedCode_ = S_OK;
};

// A picture that no texture of the device can hold.
inline constexpr HRESULT kPictureTooLarge = DXGI_ERROR_UNSUPPORTED;

}  // namespace Quen
