#pragma once

// Makes the platform's objects, on any thread: with a COM apartment of either kind, or with none.

#include "platform/winrt/Calls.h"

namespace Pelora::WinRT {

namespace ClassName {
inline constexpr wchar_t kAdaptiveMediaSource[] = L"Windows.Media.Streaming.Adaptive.AdaptiveMediaSource";
inline constexpr wchar_t kDataWriter[] = L"Windows.Storage.Streams.DataWriter";
inline constexpr wchar_t kHttpClient[] = L"Windows.Web.Http.HttpClient";
inline constexpr wchar_t kHttpCredentials[] = L"Windows.Web.Http.Headers.HttpCredentialsHeaderValue";
inline constexpr wchar_t kHttpMethod[] = L"Windows.Web.Http.HttpMethod";
inline constexpr wchar_t kHttpRequestMessage[] = L"Windows.Web.Http.HttpRequestMessage";
inline constexpr wchar_t kInMemoryStream[] = L"Windows.Storage.Streams.InMemoryRandomAccessStream";
inline constexpr wchar_t kMediaPlaybackItem[] = L"Windows.Media.Playback.MediaPlaybackItem";
inline constexpr wchar_t kMediaPlayer[] = L"Windows.Media.Playback.MediaPlayer";
inline constexpr wchar_t kMediaSource[] = L"Windows.Media.Core.MediaSource";
inline constexpr wchar_t kUri[] = L"Windows.Foundation.Uri";
}  // namespace ClassName

// The object that carries the constructors and static methods of a class.
ComPtr<IActivationFactory> GetFactory(std::wstring_view className);

// An object made by the default constructor of its class.
template <class Interface>
ComPtr<Interface> Activate(std::wstring_view className) {
    return As<Interface>(Get(GetFactory(className), &IActivationFactory::ActivateInstance));
}

ComPtr<IUriRuntimeClass> CreateUri(std::wstring_view text);

}  // namespace Pelora::WinRT
