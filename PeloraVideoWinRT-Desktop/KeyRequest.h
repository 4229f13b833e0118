#pragma once

#include "platform/winrt/AdaptiveStreaming.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Pelora::WinRT {

// A player's own copy of the AuthData that it was given.
struct Credentials {
    std::optional<std::wstring> authString;
    std::optional<std::wstring> bearerToken;
    std::vector<uint8_t> key;
};

// Answers with the stored key, or else downloads the key with the bearer token, which blocks until
// the response arrives or the stop is requested. With neither, the download is left to the platform.
void AnswerKeyRequest(IAdaptiveMediaSourceDownloadRequestedEventArgs* request, const Credentials& credentials,
                      const std::stop_token& stop);

}  // namespace Pelora::WinRT
