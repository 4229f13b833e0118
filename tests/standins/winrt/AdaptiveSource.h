#pragma once

#include "tests/standins/winrt/Support.h"
#include "tests/support/Files.h"

namespace Pelora::Testing::Runtime {

ComPtr<IActivationFactory> CreateAdaptiveSourceFactory();

// The segments of the variant with the initial bitrate, decrypted and joined. Each download, the
// key's too, is first offered to the DownloadRequested handlers on the calling thread.
Bytes DownloadSegments(IAdaptiveMediaSource* source, const std::stop_token& stop);

}  // namespace Pelora::Testing::Runtime
