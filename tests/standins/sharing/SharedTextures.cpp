#include "tests/standins/sharing/SharedTextures.h"

#include "platform/Com.h"
#include "tests/support/Hooks.h"
#include "tests/support/Wait.h"

#include <d3d11_1.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace Pelora::Testing::SharedTextures {
namespace {

// Callers may already hold a device's multithread protection, which in Wine is this one lock. Any
// other lock around our Direct3D calls could deadlock with it.
class WineGraphicsLock {
public:
    WineGraphicsLock() { Call("wined3d_mutex_lock"); }
    ~WineGraphicsLock() { Call("wined3d_mutex_unlock"); }

private:
    static void Call(const char* name) { FindExport<void()>(GetModuleHandleW(L"wined3d.dll"), name)(); }
};

struct Share {
    bool HasMutex() const { return description.MiscFlags & D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX; }

    D3D11_TEXTURE2D_DESC description = {};
    std::vector<Texels> levels;  // as last handed over
    int version = 0;
    IUnknown* mutexOwner = nullptr;
    UINT64 key = 0;
    bool isAbandoned = false;
};

// One device's texture of a share.
struct Side {
    ComPtr<IUnknown> texture;
    std::shared_ptr<Share> share;
    Upload upload;  // empty for the maker
    int version = 0;
};

// Never destroyed: Direct3D may be gone by the time that statics are.
auto& sides = *new std::map<IUnknown*, Side>;
auto& handles = *new std::map<HANDLE, std::weak_ptr<Share>>;

HRESULT (*realQueryInterface)(ID3D11Texture2D*, REFIID, void**);
HRESULT (*realOpenSharedResource)(ID3D11Device1*, HANDLE, REFIID, void**);
void (*realFlush)(ID3D11DeviceContext*);

void DropUnusedSides() {
    std::erase_if(sides, [](const auto& entry) {
        const auto& [texture, side] = entry;
        texture->AddRef();
        if (texture->Release() > 1) return false;
        EXPECT_NE(side.share->mutexOwner, texture) << "a texture was released with its keyed mutex acquired";
        return true;
    });
}

ComPtr<ID3D11DeviceContext> GetContext(ID3D11Texture2D* texture) {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    texture->GetDevice(&device);
    device->GetImmediateContext(&context);
    return context;
}

void Publish(Side& maker) {
    Share& share = *maker.share;
    share.levels.resize(share.description.MipLevels);
    for (UINT level = 0; level < share.levels.size(); ++level) {
        share.levels[level] =
            ReadTexels(static_cast<ID3D11Texture2D*>(maker.texture.Get()), static_cast<int>(level));
    }
    ++share.version;
}

void Receive(Side& side) {
    if (!side.upload || side.version == side.share->version) return;
    side.upload(side.texture.Get(), side.share->levels);
    side.version = side.share->version;
}

void UploadToDirect3D11(IUnknown* object, const std::vector<Texels>& levels) {
    auto* texture = static_cast<ID3D11Texture2D*>(object);
    for (UINT level = 0; level < levels.size(); ++level) {
        GetContext(texture)->UpdateSubresource(texture, level, nullptr, levels[level].bytes.data(),
                                               static_cast<UINT>(levels[level].rowPitch), 0);
    }
}

// An interface that Wine's texture lacks.
template <class Interface>
class TextureFacet : public ComObject<Interface> {
public:
    explicit TextureFacet(IUnknown* texture) : texture_(texture) {}

    STDMETHODIMP SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDevice(REFIID, void**) override { return E_NOTIMPL; }

protected:
    Side& GetSide() const { return sides.at(texture_.Get()); }

    ComPtr<IUnknown> texture_;
};

class SharedResource final : public TextureFacet<IDXGIResource1> {
public:
    using TextureFacet::TextureFacet;

    STDMETHODIMP CreateSharedHandle(const SECURITY_ATTRIBUTES*, DWORD, const WCHAR*,
                                    HANDLE* handle) override {
        const WineGraphicsLock hold;
        const auto& share = GetSide().share;
        if (!(share->description.MiscFlags & D3D11_RESOURCE_MISC_SHARED_NTHANDLE)) return E_INVALIDARG;
        *handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        handles[*handle] = share;
        return S_OK;
    }

    STDMETHODIMP GetSharedHandle(HANDLE*) override { return E_INVALIDARG; }
    STDMETHODIMP GetUsage(DXGI_USAGE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEvictionPriority(UINT) override { return E_NOTIMPL; }
    STDMETHODIMP GetEvictionPriority(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateSubresourceSurface(UINT, IDXGISurface2**) override { return E_NOTIMPL; }
};

class KeyedMutex final : public TextureFacet<IDXGIKeyedMutex> {
public:
    using TextureFacet::TextureFacet;

    // A finite wait runs out as on Windows. An infinite one fails the test instead of hanging it.
    STDMETHODIMP AcquireSync(UINT64 key, DWORD milliseconds) override {
        HRESULT result = WAIT_TIMEOUT;
        const auto hasEnded = [&] { return (result = TryAcquire(key)) != WAIT_TIMEOUT; };
        if (milliseconds != INFINITE)
            return WaitUntil(hasEnded, std::chrono::milliseconds(milliseconds)) ? result : WAIT_TIMEOUT;
        const bool hasAcquired = WaitUntil(hasEnded);
        EXPECT_TRUE(hasAcquired) << "the other device never released the keyed mutex";
        return hasAcquired ? result : E_FAIL;
    }

    STDMETHODIMP ReleaseSync(UINT64 key) override {
        const WineGraphicsLock hold;
        Side& side = GetSide();
        if (side.share->mutexOwner != texture_.Get()) return Misused("released without being acquired");
        if (!side.upload) Publish(side);
        side.share->mutexOwner = nullptr;
        side.share->key = key;
        return S_OK;
    }

private:
    static HRESULT Misused(const char* how) {
        ADD_FAILURE() << "a keyed mutex was " << how;
        return DXGI_ERROR_INVALID_CALL;
    }

    HRESULT TryAcquire(UINT64 key) {
        const WineGraphicsLock hold;
        Side& side = GetSide();
        if (side.share->mutexOwner == texture_.Get()) return Misused("acquired twice");
        if (side.share->isAbandoned) return WAIT_ABANDONED;
        if (side.share->mutexOwner || side.share->key != key) return WAIT_TIMEOUT;
        side.share->mutexOwner = texture_.Get();
        Receive(side);
        return S_OK;
    }
};

HRESULT QueryTexture(ID3D11Texture2D* texture, REFIID id, void** out) {
    const bool wantsMutex = id == __uuidof(IDXGIKeyedMutex);
    if (!wantsMutex && id != __uuidof(IDXGIResource1)) return realQueryInterface(texture, id, out);

    *out = nullptr;
    D3D11_TEXTURE2D_DESC description;
    texture->GetDesc(&description);
    const UINT needed = D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | (wantsMutex ? 0 : D3D11_RESOURCE_MISC_SHARED);
    if (!(description.MiscFlags & needed)) return E_NOINTERFACE;

    const WineGraphicsLock hold;
    DropUnusedSides();
    if (!sides.contains(texture)) sides[texture] = {texture, std::make_shared<Share>(description)};
    return wantsMutex ? MakeCom<KeyedMutex>(texture)->QueryInterface(id, out)
                      : MakeCom<SharedResource>(texture)->QueryInterface(id, out);
}

HRESULT OpenOnDirect3D11(ID3D11Device1* device, HANDLE handle, REFIID id, void** out) {
    const auto create = [&](const D3D11_TEXTURE2D_DESC& description) -> IUnknown* {
        ID3D11Texture2D* texture = nullptr;
        device->CreateTexture2D(&description, nullptr, &texture);
        return texture;
    };
    return Open(handle, create, UploadToDirect3D11, id, out);
}

void FlushAndHandOver(ID3D11DeviceContext* context) {
    const WineGraphicsLock hold;
    realFlush(context);
    DropUnusedSides();
    for (auto& [texture, side] : sides) {
        const bool isMadeHere =
            !side.upload && GetContext(static_cast<ID3D11Texture2D*>(texture)).Get() == context;
        if (isMadeHere && !side.share->HasMutex()) Publish(side);
    }
    for (auto& [texture, side] : sides) {
        if (!side.share->HasMutex()) Receive(side);
    }
}

HRESULT (*realCreateTexture)(ID3D11Device*, const D3D11_TEXTURE2D_DESC*, const D3D11_SUBRESOURCE_DATA*,
                             ID3D11Texture2D**);

// A texture may be written and flushed before anybody asks for its handle.
HRESULT CreateAndNote(ID3D11Device* device, const D3D11_TEXTURE2D_DESC* description,
                      const D3D11_SUBRESOURCE_DATA* data, ID3D11Texture2D** texture) {
    RETURN_IF_FAILED(realCreateTexture(device, description, data, texture));
    if (texture) QueryAs<IDXGIResource1>(*texture);
    return S_OK;
}

}  // namespace

void Install(ID3D11Device* anyDevice) {
    const D3D11_TEXTURE2D_DESC description = {1, 1, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}};
    ComPtr<ID3D11Texture2D> texture;
    ThrowIfFailed(anyDevice->CreateTexture2D(&description, nullptr, &texture));
    const auto queryInterface = static_cast<HRESULT (IUnknown::*)(REFIID, void**)>(&IUnknown::QueryInterface);
    HookMethod(texture.Get(), queryInterface, QueryTexture, realQueryInterface);
    HookMethod(GetContext(texture.Get()).Get(), &ID3D11DeviceContext::Flush, FlushAndHandOver, realFlush);
    HookMethod(QueryAs<ID3D11Device1>(anyDevice).Get(), &ID3D11Device1::OpenSharedResource1, OpenOnDirect3D11,
               realOpenSharedResource);
    if (!realCreateTexture)
        HookMethod(anyDevice, &ID3D11Device::CreateTexture2D, CreateAndNote, realCreateTexture);
}

bool HoldsKeyedMutex(ID3D11Texture2D* texture) {
    const WineGraphicsLock hold;
    const auto found = sides.find(texture);
    return found != sides.end() && found->second.share->mutexOwner == texture;
}

void ExpectReadable(ID3D11Texture2D* texture) {
    D3D11_TEXTURE2D_DESC description;
    texture->GetDesc(&description);
    if (!(description.MiscFlags & D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)) return;
    EXPECT_TRUE(HoldsKeyedMutex(texture)) << "a texture was read without its keyed mutex";
}

void Abandon(ID3D11Texture2D* texture) {
    const WineGraphicsLock hold;
    sides.at(texture).share->isAbandoned = true;
}

void WithoutHandOvers(const std::function<void()>& work) {
    const WineGraphicsLock hold;
    work();
}

int CountLive() {
    const WineGraphicsLock hold;
    DropUnusedSides();
    return static_cast<int>(sides.size());
}

HRESULT Open(HANDLE handle, const std::function<IUnknown*(const D3D11_TEXTURE2D_DESC&)>& create,
             Upload upload, REFIID id, void** out) {
    const WineGraphicsLock hold;
    *out = nullptr;
    const auto entry = handles.extract(handle);
    const auto share = entry ? entry.mapped().lock() : nullptr;
    if (!share) return E_INVALIDARG;

    ComPtr<IUnknown> texture;
    texture.Attach(create(share->description));
    if (!texture) return E_OUTOFMEMORY;
    Side& side = sides[texture.Get()] = {texture, share, std::move(upload)};
    if (!share->HasMutex()) Receive(side);
    return texture->QueryInterface(id, out);
}

}  // namespace Pelora::Testing::SharedTextures
