#include "tests/standins/mediaengine/VideoFrame.h"

#include "tests/standins/mediaengine/Misuse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pelora::Testing {
namespace {

struct Colour {
    float red = 0;
    float green = 0;
    float blue = 0;
};

using Packer = uint32_t (*)(Colour);

uint32_t Quantize(float value, float maximum) {
    return static_cast<uint32_t>(std::lrintf(std::clamp(value, 0.0f, 1.0f) * maximum));
}

uint32_t PackBgra8(Colour colour) {
    return 0xFF000000 | Quantize(colour.red, 255) << 16 | Quantize(colour.green, 255) << 8 |
           Quantize(colour.blue, 255);
}

uint32_t PackRgb10(Colour colour) {
    return 0xC0000000 | Quantize(colour.blue, 1023) << 20 | Quantize(colour.green, 1023) << 10 |
           Quantize(colour.red, 1023);
}

Packer FindPacker(DXGI_FORMAT format) {
    if (format == DXGI_FORMAT_R10G10B10A2_UNORM || format == DXGI_FORMAT_R10G10B10A2_TYPELESS)
        return PackRgb10;
    const bool isBgr = format >= DXGI_FORMAT_B8G8R8A8_UNORM && format <= DXGI_FORMAT_B8G8R8X8_UNORM_SRGB &&
                       format != DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM;
    RequireProperUse(isBgr, "a frame was transferred into a texture of an unfit format");
    return PackBgra8;
}

class PictureReader {
public:
    explicit PictureReader(const VideoFrame& frame)
        : buffer_(frame.sample.Get()),
          size_(ReadFrameSize(frame.type.Get())),
          isNv12_(ReadGuid(frame.type.Get(), MF_MT_SUBTYPE) == MFVideoFormat_NV12),
          lumaRows_(isNv12_ ? (size_.height + 1) / 2 * 2 : size_.height),
          stride_(buffer_.Data().size() / (isNv12_ ? lumaRows_ * 3 / 2 : lumaRows_)) {
        RequireProperUse(stride_ >= size_.width * (isNv12_ ? 1 : 4),
                         "a video sample is too short for its type");
        if (ReadNumber(frame.type.Get(), MF_MT_YUV_MATRIX) == MFVideoTransferMatrix_BT709)
            weights_ = {0.2126f, 0.7152f, 0.0722f};
    }

    FrameSize Size() const { return size_; }

    Colour At(size_t x, size_t y) const {
        const uint8_t* row = &buffer_.Data()[y * stride_];
        if (!isNv12_) return {row[4 * x + 2] / 255.0f, row[4 * x + 1] / 255.0f, row[4 * x] / 255.0f};
        const uint8_t* chroma = &buffer_.Data()[(lumaRows_ + y / 2) * stride_ + x / 2 * 2];
        const float luma = (row[x] - 16) / 219.0f;
        const float blue = luma + (chroma[0] - 128) / 112.0f * (1 - weights_.blue);
        const float red = luma + (chroma[1] - 128) / 112.0f * (1 - weights_.red);
        return {red, (luma - weights_.red * red - weights_.blue * blue) / weights_.green, blue};
    }

private:
    const MediaBufferLock buffer_;
    const FrameSize size_;
    const bool isNv12_;
    const size_t lumaRows_;
    const size_t stride_;
    Colour weights_ = {0.299f, 0.587f, 0.114f};
};

// What overhangs the surface is cut off.
FrameSize MeasureDestination(const RECT& area, FrameSize surface) {
    const RECT whole{0, 0, static_cast<LONG>(surface.width), static_cast<LONG>(surface.height)};
    RECT inside{};
    RequireProperUse(IntersectRect(&inside, &area, &whole) && area.left >= 0 && area.top >= 0,
                     "a frame was transferred into a rectangle that does not begin on the surface");
    return {static_cast<UINT32>(inside.right - inside.left), static_cast<UINT32>(inside.bottom - inside.top)};
}

std::vector<uint32_t> Draw(const VideoFrame& frame, FrameSize target, Packer pack) {
    const PictureReader picture(frame);
    const FrameSize source = picture.Size();
    const double step = std::max(1.0 * source.width / target.width, 1.0 * source.height / target.height);
    const double left = (source.width - step * (target.width - 1)) / 2;
    const double top = (source.height - step * (target.height - 1)) / 2;
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t{target.width} * target.height);
    for (UINT32 row = 0; row < target.height; ++row) {
        for (UINT32 column = 0; column < target.width; ++column) {
            const double x = left + step * column;
            const double y = top + step * row;
            const bool isInside = x >= 0 && y >= 0 && x < source.width && y < source.height;
            pixels.push_back(
                pack(isInside ? picture.At(static_cast<size_t>(x), static_cast<size_t>(y)) : Colour{}));
        }
    }
    return pixels;
}

}  // namespace

bool VideoFrame::CanConvert(IMFMediaType* type) {
    const GUID subtype = ReadGuid(type, MF_MT_SUBTYPE);
    const FrameSize size = ReadFrameSize(type);
    return size.width > 0 && size.height > 0 &&
           (subtype == MFVideoFormat_NV12 || subtype == MFVideoFormat_RGB32 ||
            subtype == MFVideoFormat_ARGB32);
}

VideoFrame::VideoFrame(const Pulled& pulled) : sample(pulled.sample), type(pulled.type) {
    RequireProperUse(SUCCEEDED(sample->GetSampleTime(&timeHns)), "a video sample has no time");
    sample->GetSampleDuration(&durationHns);
}

HRESULT VideoFrame::TransferTo(ID3D11Texture2D* texture, const RECT& destination) const {
    D3D11_TEXTURE2D_DESC description{};
    texture->GetDesc(&description);
    RequireProperUse(description.BindFlags & D3D11_BIND_RENDER_TARGET,
                     "a frame was transferred into a texture that is no render target");
    const FrameSize size = MeasureDestination(destination, {description.Width, description.Height});
    const std::vector<uint32_t> pixels = Draw(*this, size, FindPacker(description.Format));
    const UINT left = destination.left;
    const UINT top = destination.top;
    const D3D11_BOX box{left, top, 0, left + size.width, top + size.height, 1};
    ComPtr<ID3D11Device> device;
    texture->GetDevice(&device);
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    context->UpdateSubresource(texture, 0, &box, pixels.data(), size.width * sizeof(uint32_t), 0);
    return S_OK;
}

HRESULT VideoFrame::TransferTo(IWICBitmap* bitmap, const RECT& destination) const {
    FrameSize surface;
    WICPixelFormatGUID format{};
    RETURN_IF_FAILED(bitmap->GetSize(&surface.width, &surface.height));
    RETURN_IF_FAILED(bitmap->GetPixelFormat(&format));
    RequireProperUse(format == GUID_WICPixelFormat32bppBGRA || format == GUID_WICPixelFormat32bppBGR,
                     "a frame was transferred into a bitmap of an unfit format");
    const FrameSize size = MeasureDestination(destination, surface);
    const std::vector<uint32_t> pixels = Draw(*this, size, PackBgra8);
    const WICRect area{destination.left, destination.top, static_cast<INT>(size.width),
                       static_cast<INT>(size.height)};
    ComPtr<IWICBitmapLock> lock;
    RequireProperUse(SUCCEEDED(bitmap->Lock(&area, WICBitmapLockWrite, &lock)),
                     "a frame was transferred into a bitmap that is locked");
    UINT stride = 0;
    UINT length = 0;
    BYTE* rows = nullptr;
    RETURN_IF_FAILED(lock->GetStride(&stride));
    RETURN_IF_FAILED(lock->GetDataPointer(&length, &rows));
    for (size_t y = 0; y < size.height; ++y)
        std::memcpy(rows + y * stride, &pixels[y * size.width], size.width * sizeof(uint32_t));
    return S_OK;
}

Image VideoFrame::ToImage() const {
    const FrameSize size = ReadFrameSize(type.Get());
    Image image(static_cast<int>(size.width), static_cast<int>(size.height));
    std::ranges::transform(Draw(*this, size, PackBgra8), image.pixels.begin(), [](uint32_t bgra) {
        return Pixel{uint8_t(bgra >> 16), uint8_t(bgra >> 8), uint8_t(bgra), 255};
    });
    return image;
}

}  // namespace Pelora::Testing
