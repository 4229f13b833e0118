/*
 * Wraps a Direct3D 11 texture as a runtime surface and paints a test picture into such a wrapper.
 * DrawToSurface takes the texture back out of the object that CreateSurface made, refuses textures
 * of a device other than the shared manager's, then samples, packs and uploads the picture.
 */
#include "tests/standins/winrt/Surface.h"

#include "platform/MediaFoundation.h"

#include <d3d11.h>

namespace Pelora::Testing::Runtime {
namespace {

using ABI::Windows::Graphics::DirectX::Direct3D11::Direct3DSurfaceDescription;

struct Surface final : RuntimeObject<IDirect3DSurface> {
    explicit Surface(ComPtr<ID3D11Texture2D> wrapped) : texture(std::move(wrapped)) {}
    STDMETHODIMP get_Description(Direct3DSurfaceDescription*) override { return E_NOTIMPL; }

    const ComPtr<ID3D11Texture2D> texture;
};

// The platform decodes on the device of the process-wide manager and can draw only there.
bool IsDecodingDevice(ID3D11Device* device) {
    // A failure to open the handle or get the device leaves managed null, which matches no real
    // device, so the answer is then false.
    UINT token = 0;
    ComPtr<IMFDXGIDeviceManager> manager;
    ComPtr<ID3D11Device> managed;
    if (FAILED(MFLockDXGIDeviceManager(&token, &manager))) return false;
    if (HANDLE handle = nullptr; SUCCEEDED(manager->OpenDeviceHandle(&handle))) {
        manager->GetVideoService(handle, IID_PPV_ARGS(managed.GetAddressOf()));
        manager->CloseDeviceHandle(handle);
    }
    // Wine's unlock releases a reference that only the first lock has added: leave it this one.
    manager.Detach();
    MFUnlockDXGIDeviceManager();
    return managed.Get() == device;
}

uint32_t Pack(const Pixel& pixel, DXGI_FORMAT format) {
    const auto [red, green, blue, alpha] = pixel;
    // Other formats get blue in the lowest byte and full alpha; the picture's own alpha is
    // dropped.
    if (format != DXGI_FORMAT_R10G10B10A2_UNORM) return 0xFFu << 24 | red << 16 | green << 8 | blue;
    // Repeating the top two bits below stretches 8 bits over the full 10-bit range: 255 becomes
    // 1020 | 3 = 1023, and 0 stays 0.
    const auto widen = [](uint32_t value) { return value << 2 | value >> 6; };
    return 3u << 30 | widen(blue) << 20 | widen(green) << 10 | widen(red);
}

}  // namespace

HRESULT CreateSurface(IDXGISurface* surface, IInspectable** wrapper) {
    return Guard([&] { return Return(Make<Surface>(As<ID3D11Texture2D>(surface)), wrapper); });
}

HRESULT DrawToSurface(const Image& picture, const RECT& area, IDirect3DSurface* surface) {
    RequireProperUse(surface, "a frame was to be copied to no surface");
    // The cast is unchecked, so the surface must come from CreateSurface.
    ID3D11Texture2D* texture = static_cast<Surface*>(surface)->texture.Get();
    D3D11_TEXTURE2D_DESC description{};
    texture->GetDesc(&description);
    RequireProperUse(description.BindFlags & D3D11_BIND_RENDER_TARGET, "a surface is no render target");
    ComPtr<ID3D11Device> device;
    texture->GetDevice(&device);
    if (!IsDecodingDevice(device.Get())) return E_INVALIDARG;

    std::vector<uint32_t> texels;
    for (UINT y = 0; y < description.Height; ++y) {
        for (UINT x = 0; x < description.Width; ++x) {
            // Nearest sampling that rounds down: for an area 100 wide on a surface 50 wide, x = 49
            // reads column 98, so the right and bottom edges stay exclusive.
            texels.push_back(Pack(picture.At(area.left + x * (area.right - area.left) / description.Width,
                                             area.top + y * (area.bottom - area.top) / description.Height),
                                  description.Format));
        }
    }
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    context->UpdateSubresource(texture, 0, nullptr, texels.data(), description.Width * sizeof(uint32_t), 0);
    return S_OK;
}

}  // namespace Pelora::Testing::Runtime
