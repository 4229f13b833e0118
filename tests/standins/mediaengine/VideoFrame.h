#pragma once

#include "tests/standins/mediaengine/SampleFeed.h"
#include "tests/support/Image.h"

#include <d3d11.h>
#include <wincodec.h>

namespace Pelora::Testing {

// A picture as it left the last effect, and the colour conversion and scaling that follow.
struct VideoFrame {
    static bool CanConvert(IMFMediaType* type);

    VideoFrame() = default;
    explicit VideoFrame(const Pulled& pulled);

    explicit operator bool() const { return sample != nullptr; }
    int64_t EndHns() const { return timeHns + durationHns; }

    // The picture keeps its shape inside the rectangle, between black borders.
    HRESULT TransferTo(ID3D11Texture2D* texture, const RECT& destination) const;
    HRESULT TransferTo(IWICBitmap* bitmap, const RECT& destination) const;
    Image ToImage() const;

    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaType> type;
    int64_t timeHns = 0;
    int64_t durationHns = 0;
};

}  // namespace Pelora::Testing
