#pragma once

#include "platform/winrt/AdaptiveStreaming.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Pelora::WinRT {

// A player's own copy of the AuthData that it was given. The token and the key are wiped from memory
// with the copy, which a key request may outlive its replacement by.
struct Credentials {
    Credentials() = default;
    ~Credentials();
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    std::optional<std::wstring> authString;
    std::optional<std::wstring> bearerToken;
    std::vector<uint8_t> key;
};

// Whether a token can go into an Authorization header as it is: one with a blank or a control
// character could end the header line and begin another.
bool IsSendableToken(std::wstring_view token);

// Answers with the stored key, or else downloads the key with the bearer token, which blocks until
// the response arrives, the time is up or the stop is requested. The token travels only over TLS,
// and only for a presentation that came over TLS too; any other key request is refused. With neither
// key nor token, the download is left to the platform.
void AnswerKeyRequest(IAdaptiveMediaSourceDownloadRequestedEventArgs* request, const Credentials& credentials,
                      bool isPresentationSecure, const std::stop_token& stop);

}  // namespace Pelora::WinRT
