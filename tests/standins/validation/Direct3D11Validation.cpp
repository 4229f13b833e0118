#include "tests/standins/validation/Direct3D11Validation.h"

#include "platform/Com.h"
#include "tests/support/Hooks.h"

#include <d3d10.h>
#include <d3d11_4.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <type_traits>

namespace Pelora::Testing::Direct3D11Validation {
namespace {

using namespace Direct3D11Rules;
using Context = ID3D11DeviceContext;
using Device = ID3D11Device;

// Two threads inside one context, and the first one's depth of nested calls.
struct Visitor {
    DWORD thread = 0;
    int depth = 0;
};

// Never destroyed: Direct3D may be gone by the time that statics are. Nothing is called into
// Direct3D under the lock, which Wine's own lock may be waiting on.
struct Records {
    std::mutex mutex;
    std::map<Rule, Verdict> verdicts;
    Findings* collected = nullptr;
    std::set<std::pair<const void*, UINT>> mappings;  // resources and subresources
    std::map<const void*, Visitor> visitors;          // by context
}& records = *new Records;

// Private data of the device, which goes with it.
constexpr GUID kProtectionId = {0x8e31f0a4, 0x5d2c, 0x4b7e, {0x93, 0x1a, 0x6c, 0x0f, 0x52, 0xd8, 0x47, 0xb1}};

// True when one of the findings fails the call.
bool Refuse(const char* call, const Findings& findings) {
    bool isRefused = false;
    std::lock_guard hold(records.mutex);
    for (const Rule rule : findings) {
        const auto found = records.verdicts.find(rule);
        const bool isFailure = found == records.verdicts.end() || found->second == Verdict::Fail;
        isRefused |= isFailure;
        if (records.collected) {
            records.collected->push_back(rule);
        } else if (isFailure) {
            ADD_FAILURE() << call << ": " << Describe(rule).text;
        } else {
            std::fprintf(stderr, "warning: %s: %s\n", call, Describe(rule).text);
        }
    }
    return isRefused;
}

BOOL ReadProtection(Device* device) {
    BOOL isOn = FALSE;
    UINT size = sizeof(isOn);
    return device && SUCCEEDED(device->GetPrivateData(kProtectionId, &size, &isOn)) && isOn;
}

BOOL WriteProtection(Device* device, BOOL isOn) {
    const BOOL wasOn = ReadProtection(device);
    if (device) device->SetPrivateData(kProtectionId, sizeof(isOn), &isOn);
    return wasOn;
}

bool IsProtected(Context* context) {
    ComPtr<Device> device;
    context->GetDevice(&device);
    return ReadProtection(device.Get());
}

// A call on a context, from its start to its end.
class Visit {
public:
    explicit Visit(Context* context) {
        if (IsProtected(context)) return;
        const DWORD thread = GetCurrentThreadId();
        {
            std::lock_guard hold(records.mutex);
            Visitor& visitor = records.visitors[context];
            if (visitor.thread == 0 || visitor.thread == thread) {
                visitor.thread = thread;
                ++visitor.depth;
                context_ = context;
                return;
            }
        }
        Refuse("a context call", {Rule::ConcurrentContext});
    }

    ~Visit() {
        if (!context_) return;
        std::lock_guard hold(records.mutex);
        Visitor& visitor = records.visitors[context_];
        if (--visitor.depth == 0) visitor.thread = 0;
    }

    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

private:
    Context* context_ = nullptr;  // while it is counted
};

template <class Result>
Result Refusal() {
    if constexpr (!std::is_void_v<Result>) return E_INVALIDARG;
}

// Judges the calls of a method before they go on; a judge answers whether the call may. Calls of
// a context are visits.
template <auto kMethod, class Judge>
struct Checked;

template <class Result, class Object, class... Arguments, Result (Object::*kMethod)(Arguments...),
          class Judge>
struct Checked<kMethod, Judge> {
    static Result Call(Object* object, Arguments... arguments) {
        const auto judged = [&] {
            return Judge()(object, arguments...) ? real(object, arguments...) : Refusal<Result>();
        };
        if constexpr (std::is_base_of_v<Context, Object>) {
            const Visit visit(object);
            return judged();
        } else {
            return judged();
        }
    }

    static inline Result (*real)(Object*, Arguments...);
};

template <auto kMethod, class Judge>
void Check(IUnknown* object, Judge) {
    using Hook = Checked<kMethod, Judge>;
    HookMethod(object, kMethod, Hook::Call, Hook::real);
}

const auto kAllowed = [](auto...) { return true; };

template <auto... kMethods>
void CountVisits(Context* context) {
    (Check<kMethods>(context, kAllowed), ...);
}

template <class Description>
bool JudgeCreation(const char* call, const Description* description, bool hasInitialData, auto** created) {
    if (!description) return true;
    Findings findings;
    Direct3D11Rules::JudgeCreation(Resource::From(*description), hasInitialData, findings);
    if (!Refuse(call, findings)) return true;
    if (created) *created = nullptr;
    return false;
}

View ToView(const D3D11_SHADER_RESOURCE_VIEW_DESC& description) {
    View view = {ViewKind::ShaderResource, description.Format, static_cast<UINT>(description.ViewDimension)};
    switch (description.ViewDimension) {
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        view.firstLevel = description.Texture2D.MostDetailedMip;
        view.levelCount = description.Texture2D.MipLevels;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        view.firstLevel = description.Texture2DArray.MostDetailedMip;
        view.levelCount = description.Texture2DArray.MipLevels;
        view.firstSlice = description.Texture2DArray.FirstArraySlice;
        view.sliceCount = description.Texture2DArray.ArraySize;
        break;
    default: break;
    }
    return view;
}

// Render-target and unordered-access views name one mip level.
template <class Description>
View ToView(ViewKind kind, const Description& description, UINT arrayDimension) {
    View view = {kind, description.Format, static_cast<UINT>(description.ViewDimension)};
    view.firstLevel = description.Texture2D.MipSlice;
    if (view.dimension == arrayDimension) {
        view.firstSlice = description.Texture2DArray.FirstArraySlice;
        view.sliceCount = description.Texture2DArray.ArraySize;
    }
    return view;
}

bool JudgeView(const char* call, ID3D11Resource* resource, ViewKind kind, const std::optional<View>& view,
               auto** created) {
    if (!resource) return true;
    Findings findings;
    Direct3D11Rules::JudgeView(Resource::Of(resource), kind, view, findings);
    if (!Refuse(call, findings)) return true;
    if (created) *created = nullptr;
    return false;
}

void CheckCreations(Device* device) {
    Check<&Device::CreateTexture2D>(device, [](auto, auto description, auto data, auto created) {
        return JudgeCreation("CreateTexture2D", description, data != nullptr, created);
    });
    Check<&Device::CreateBuffer>(device, [](auto, auto description, auto data, auto created) {
        return JudgeCreation("CreateBuffer", description, data != nullptr, created);
    });
    Check<&Device::CreateShaderResourceView>(device, [](auto, auto resource, auto description, auto created) {
        const auto view = description ? std::optional(ToView(*description)) : std::nullopt;
        return JudgeView("CreateShaderResourceView", resource, ViewKind::ShaderResource, view, created);
    });
    Check<&Device::CreateRenderTargetView>(device, [](auto, auto resource, auto description, auto created) {
        const auto view = description ? std::optional(ToView(ViewKind::RenderTarget, *description,
                                                             D3D11_RTV_DIMENSION_TEXTURE2DARRAY))
                                      : std::nullopt;
        return JudgeView("CreateRenderTargetView", resource, ViewKind::RenderTarget, view, created);
    });
    Check<&Device::CreateUnorderedAccessView>(
        device, [](auto, auto resource, auto description, auto created) {
            const auto view = description ? std::optional(ToView(ViewKind::UnorderedAccess, *description,
                                                                 D3D11_UAV_DIMENSION_TEXTURE2DARRAY))
                                          : std::nullopt;
            return JudgeView("CreateUnorderedAccessView", resource, ViewKind::UnorderedAccess, view, created);
        });
}

bool IsMapped(const void* resource, UINT subresource) {
    std::lock_guard hold(records.mutex);
    return records.mappings.contains({resource, subresource});
}

bool IsAnyMapped(const void* resource) {
    std::lock_guard hold(records.mutex);
    const auto found = records.mappings.lower_bound({resource, 0});
    return found != records.mappings.end() && found->first == resource;
}

bool JudgeCopy(const char* call, ID3D11Resource* destination, ID3D11Resource* source,
               const std::optional<CopyRegion>& region) {
    if (!destination || !source) return true;
    Findings findings;
    Direct3D11Rules::JudgeCopy(Resource::Of(destination), Resource::Of(source), destination == source, region,
                               findings);
    const bool isMapped = region ? IsMapped(destination, region->destinationSubresource) ||
                                       IsMapped(source, region->sourceSubresource)
                                 : IsAnyMapped(destination) || IsAnyMapped(source);
    if (isMapped) findings.push_back(Rule::CopyWhileMapped);
    return !Refuse(call, findings);
}

HRESULT (*realMap)(Context*, ID3D11Resource*, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE*);
void (*realUnmap)(Context*, ID3D11Resource*, UINT);

HRESULT MapChecked(Context* context, ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                   D3D11_MAPPED_SUBRESOURCE* mapped) {
    const Visit visit(context);
    if (!resource) return realMap(context, resource, subresource, type, flags, mapped);
    Findings findings;
    JudgeMap(Resource::Of(resource), type, flags, findings);
    if (IsMapped(resource, subresource)) findings.push_back(Rule::MapPairing);
    if (Refuse("Map", findings)) return E_INVALIDARG;
    const HRESULT result = realMap(context, resource, subresource, type, flags, mapped);
    std::lock_guard hold(records.mutex);
    if (SUCCEEDED(result)) records.mappings.insert({resource, subresource});
    return result;
}

void UnmapChecked(Context* context, ID3D11Resource* resource, UINT subresource) {
    const Visit visit(context);
    bool wasMapped = false;
    {
        std::lock_guard hold(records.mutex);
        wasMapped = records.mappings.erase({resource, subresource}) > 0;
    }
    if (!wasMapped && Refuse("Unmap", {Rule::MapPairing})) return;
    realUnmap(context, resource, subresource);
}

void CheckCommands(Context* context) {
    Check<&Context::CopyResource>(context, [](auto, auto destination, auto source) {
        return JudgeCopy("CopyResource", destination, source, std::nullopt);
    });
    Check<&Context::CopySubresourceRegion>(context, [](auto, auto destination, UINT to, UINT x, UINT y,
                                                       UINT z, auto source, UINT from, auto box) {
        const CopyRegion region = {to, x, y, z, from, box ? std::optional(*box) : std::nullopt};
        return JudgeCopy("CopySubresourceRegion", destination, source, region);
    });
    Check<&Context::UpdateSubresource>(context,
                                       [](auto, auto destination, UINT subresource, auto box, auto...) {
                                           if (!destination) return true;
                                           Findings findings;
                                           JudgeUpdate(Resource::Of(destination), subresource, box, findings);
                                           return !Refuse("UpdateSubresource", findings);
                                       });
    Check<&Context::GenerateMips>(context, [](auto, ID3D11ShaderResourceView* view) {
        if (!view) return true;
        ComPtr<ID3D11Resource> resource;
        view->GetResource(&resource);
        Findings findings;
        JudgeMipGeneration(Resource::Of(resource.Get()), findings);
        return !Refuse("GenerateMips", findings);
    });
    HookMethod(context, &Context::Map, MapChecked, realMap);
    HookMethod(context, &Context::Unmap, UnmapChecked, realUnmap);
    CountVisits<&Context::Draw, &Context::Dispatch, &Context::Flush, &Context::ClearState,
                &Context::ClearRenderTargetView, &Context::OMSetRenderTargets, &Context::OMGetRenderTargets,
                &Context::OMSetBlendState, &Context::RSSetState, &Context::RSSetViewports,
                &Context::RSSetScissorRects, &Context::IASetInputLayout, &Context::IASetVertexBuffers,
                &Context::IASetIndexBuffer, &Context::IASetPrimitiveTopology, &Context::VSSetShader,
                &Context::PSSetShader, &Context::CSSetShader, &Context::VSSetConstantBuffers,
                &Context::PSSetConstantBuffers, &Context::CSSetConstantBuffers,
                &Context::PSSetShaderResources, &Context::CSSetShaderResources,
                &Context::CSSetUnorderedAccessViews, &Context::PSSetSamplers>(context);
}

// The older protection is the device's, the newer its immediate context's.
ComPtr<Device> FindDevice(ID3D10Multithread* protection) {
    return QueryAs<Device>(protection);
}

ComPtr<Device> FindDevice(ID3D11Multithread* protection) {
    ComPtr<Device> device;
    if (const auto immediate = QueryAs<Context>(protection)) immediate->GetDevice(&device);
    return device;
}

// Wine serialises every call, whatever it is told.
template <class Protection>
void ModelProtection(Protection* protection) {
    if (!protection) return;
    static BOOL (*realSet)(Protection*, BOOL);
    static BOOL (*realGet)(Protection*);
    HookMethod(
        protection, &Protection::SetMultithreadProtected,
        +[](Protection* self, BOOL isOn) {
            realSet(self, isOn);
            return WriteProtection(FindDevice(self).Get(), isOn);
        },
        realSet);
    HookMethod(
        protection, &Protection::GetMultithreadProtected,
        +[](Protection* self) { return ReadProtection(FindDevice(self).Get()); }, realGet);
}

}  // namespace

// Once only: hooks that others have put over these since would be undone.
void Install(ID3D11Device* anyDevice) {
    static std::once_flag installed;
    std::call_once(installed, [&] {
        ComPtr<Context> context;
        anyDevice->GetImmediateContext(&context);
        CheckCreations(anyDevice);
        CheckCommands(context.Get());
        ModelProtection(QueryAs<ID3D10Multithread>(anyDevice).Get());
        ModelProtection(QueryAs<ID3D11Multithread>(context).Get());
    });
}

bool SetVerdict(Rule rule, Verdict verdict) {
    if (Describe(rule).isDocumented) return false;
    std::lock_guard hold(records.mutex);
    records.verdicts[rule] = verdict;
    return true;
}

Breaches::Breaches() {
    std::lock_guard hold(records.mutex);
    records.collected = new Findings;
}

Breaches::~Breaches() {
    std::lock_guard hold(records.mutex);
    delete std::exchange(records.collected, nullptr);
}

Findings Breaches::Take() {
    std::lock_guard hold(records.mutex);
    return std::exchange(*records.collected, {});
}

}  // namespace Pelora::Testing::Direct3D11Validation
