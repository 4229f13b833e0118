#pragma once

#include "tests/standins/winrt/Support.h"
#include "tests/support/Files.h"

namespace Pelora::Testing::Runtime {

struct MediaSource final : RuntimeObject<IMediaSource2> {
    using Download = std::function<Bytes(const std::stop_token&)>;

    MediaSource(SourceKind kind, Download downloadAll) : download(std::move(downloadAll)) {
        Record().Set(&RuntimeRecord::sourceKind, kind);
    }

    // Blocks until it has the whole media file, or throws.
    const Download download;
};

ComPtr<IActivationFactory> CreateMediaSourceFactory();

}  // namespace Pelora::Testing::Runtime
