/*
 * Plays the graphics side of the engine on Direct3D 12: it makes the device, replaces the opening
 * of shared handles and reads textures back. A shared handle opens as a separate Direct3D 12
 * texture, which SharedTextures gets made and filled through the two functions that
 * OpenOnDirect3D12 passes to it. Filling and reading both go through LevelCopy, which works out
 * how one mip level lies in a buffer and submits a single copy.
 */
#include "renderer/CopyRows.h"
#include "renderer/d3d12/CommandContext.h"
#include "renderer/d3d12/NativeObjects.h"
#include "tests/host/EngineDevice.h"
#include "tests/standins/sharing/SharedTextures.h"
#include "tests/standins/validation/Direct3D12Validation.h"
#include "tests/support/Hooks.h"

#include <stdexcept>

namespace Pelora::Testing {
namespace {

using namespace Direct3D12;

// Copies between one mip level of a texture and CPU memory, on a queue that is not the plugin's. Like
// the engine, it takes the texture to be in the common state, and waits for no other queue.
class LevelCopy {
public:
    // The copy location keeps a plain pointer and adds no reference, so the texture must outlive
    // this object.
    LevelCopy(ID3D12Resource* texture, UINT level)
        : level_{texture, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {.SubresourceIndex = level}},
          description_(texture->GetDesc()) {
        ThrowIfFailed(texture->GetDevice(IID_PPV_ARGS(device_.GetAddressOf())));
        // The level serves as the subresource index, which holds for the first array slice and
        // plane only.
        device_->GetCopyableFootprints(&description_, level, 1, 0, &footprint_.placement,
                                       &footprint_.rowCount, nullptr, nullptr);
    }

    Texels Read() {
        const auto buffer = MakeBuffer(device_.Get(), D3D12_HEAP_TYPE_READBACK, footprint_.ByteSize());
        Run(footprint_.In(buffer.Get()), level_, D3D12_RESOURCE_STATE_COPY_SOURCE);
        uint8_t* bytes = nullptr;
        ThrowIfFailed(buffer->Map(0, nullptr, reinterpret_cast<void**>(&bytes)));
        // The row pitch is a multiple of 256, so a row of 100 four-byte pixels takes 512 bytes, of
        // which 400 are used. Whoever reads the result has to step by the pitch and not by the
        // width.
        const D3D12_SUBRESOURCE_FOOTPRINT& size = footprint_.placement.Footprint;
        // The bytes are copied out here because the mapped pointer is valid only as long as the
        // buffer, which is released on return.
        return {description_.Format,
                static_cast<int>(size.Width),
                static_cast<int>(size.Height),
                description_.MipLevels,
                size.RowPitch,
                Bytes(bytes, bytes + footprint_.ByteSize())};
    }

    void Write(const Texels& texels) {
        UploadMemory upload;
        if (!upload.Ensure(device_.Get(), footprint_.ByteSize())) throw std::bad_alloc();
        // The two row pitches can differ: the footprint's is aligned for the GPU, the other is the
        // one the texels were stored with.
        CopyRows(upload.Bytes(), footprint_.RowPitch(), footprint_.rowCount, texels.bytes.data(),
                 texels.rowPitch, texels.height);
        Run(level_, footprint_.In(upload.Buffer()), D3D12_RESOURCE_STATE_COPY_DEST);
    }

private:
    // Read maps its buffer and Write lets go of its upload memory right after this returns, so
    // both rely on the copy being complete by then.
    void Run(const D3D12_TEXTURE_COPY_LOCATION& to, const D3D12_TEXTURE_COPY_LOCATION& from,
             D3D12_RESOURCE_STATES textureState) {
        const D3D12_COMMAND_QUEUE_DESC direct = {D3D12_COMMAND_LIST_TYPE_DIRECT};
        ComPtr<ID3D12CommandQueue> queue;
        ThrowIfFailed(device_->CreateCommandQueue(&direct, IID_PPV_ARGS(queue.GetAddressOf())));
        CommandContext context;
        if (!context.Create(device_.Get(), queue.Get()) || !context.Open())
            throw std::runtime_error("no command list");
        // Only the texture needs a transition. Direct3D 12 keeps a buffer on a readback heap in
        // the copy-destination state, and one on an upload heap in the generic-read state.
        context.Transition(level_.pResource, textureState);
        context.Open()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        if (!context.Finish()) throw std::runtime_error("the copy could not be submitted");
    }

    const D3D12_TEXTURE_COPY_LOCATION level_;
    const D3D12_RESOURCE_DESC description_;
    ComPtr<ID3D12Device> device_;
    Footprint footprint_;
};

HRESULT (*realOpenSharedHandle)(ID3D12Device*, HANDLE, REFIID, void**);

// Takes the place of ID3D12Device::OpenSharedHandle. The texture it yields has memory of its own,
// so it shows what was last uploaded to it and not what the original holds at the moment.
HRESULT OpenOnDirect3D12(ID3D12Device* device, HANDLE handle, REFIID id, void** out) {
    const auto create = [&](const D3D11_TEXTURE2D_DESC& original) -> IUnknown* {
        // Size, format, mip count and sampling come from the original. The array size is fixed at
        // 1, and the layout and flags stay at their zero defaults.
        const D3D12_RESOURCE_DESC description = {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                                 0,
                                                 original.Width,
                                                 original.Height,
                                                 1,
                                                 static_cast<UINT16>(original.MipLevels),
                                                 original.Format,
                                                 original.SampleDesc};
        // Detach passes the reference on to the caller. Without it the ComPtr would release the
        // texture on return.
        return MakeResource(device, D3D12_HEAP_TYPE_DEFAULT, description).Detach();
    };
    const auto upload = [](IUnknown* texture, const std::vector<Texels>& levels) {
        for (UINT level = 0; level < levels.size(); ++level)
            LevelCopy(static_cast<ID3D12Resource*>(texture), level).Write(levels[level]);
    };
    return SharedTextures::Open(handle, create, upload, id, out);
}

class EngineDevice12 final : public EngineDevice {
public:
    EngineDevice12() {
        // Only what its constructor installs is wanted, so the returned object is dropped at once.
        // A machine without a Direct3D 11 device therefore makes this constructor throw too.
        CreateEngineDevice11();  // the textures to be shared are made on Direct3D 11
        if (FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(device_.GetAddressOf()))))
            throw std::runtime_error("no Direct3D 12 device");
        HookMethod(device_.Get(), &ID3D12Device::OpenSharedHandle, OpenOnDirect3D12, realOpenSharedHandle);
        Direct3D12Validation::Install(device_.Get());
    }

    UnityRendererKind Kind() const override { return UnityRendererKind::Direct3D12; }
    IUnknown* Native() const override { return device_.Get(); }

    Texels ReadTexture(void* texturePointer, int mipLevel) override {
        const auto texture = QueryAs<ID3D12Resource>(static_cast<IUnknown*>(texturePointer));
        if (!texture) throw std::runtime_error("the engine was not handed a Direct3D 12 resource");
        Texels texels;
        // The ComPtr above keeps the texture alive during the copy.
        SharedTextures::WithoutHandOvers([&] { texels = LevelCopy(texture.Get(), mipLevel).Read(); });
        return texels;
    }

private:
    ComPtr<ID3D12Device> device_;
};

}  // namespace

std::unique_ptr<EngineDevice> CreateEngineDevice12() {
    return std::make_unique<EngineDevice12>();
}

}  // namespace Pelora::Testing
