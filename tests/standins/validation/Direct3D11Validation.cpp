/*
 * Puts checks in front of methods of a Direct3D 11 device and its immediate context, so that tests
 * running on Wine notice calls that Windows would refuse. Install places the hooks once; a judging
 * hook turns its arguments into plain descriptions, gathers findings from Direct3D11Rules and from
 * the state kept here, and lets Refuse decide by verdict whether the real method is reached.
 * Context hooks also note which thread is inside, and the Map and Unmap pair swaps a texture's
 * rows for padded ones in between. The mappings, visitors and verdicts they share sit in one
 * record behind one mutex, while the multithread protection flag is stored on the device itself.
 * SetVerdict changes how a finding counts, and a living Breaches object gathers findings instead
 * of having them reported.
 */
#include "tests/standins/validation/Direct3D11Validation.h"

#include "platform/Com.h"
#include "tests/standins/validation/Direct3D11Formats.h"
#include "tests/support/Hooks.h"

#include <d3d10.h>
#include <d3d11_4.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>

namespace Pelora::Testing::Direct3D11Validation {
namespace {

using namespace Direct3D11Rules;
using Context = ID3D11DeviceContext;
using Device = ID3D11Device;

// Two threads inside one context, and the first one's depth of nested calls.
struct Visitor {
    // 0 while nobody is inside; Windows gives no thread that id.
    DWORD thread = 0;
    // Back at 0, the context is free for another thread.
    int depth = 0;
};

// The rows of a subresource: of texels, or of 4x4 blocks.
struct Rows {
    // Without any padding, so it may be less than the pitch of the memory that holds the row.
    UINT bytes = 0;  // of one row's texels
    UINT count = 0;
};

// A mapped subresource. A texture's rows are handed out from a copy of their own at a padded pitch,
// and go back into the real ones at the unmap.
struct Mapping {
    // Decides at the unmap whether anything is written back: a read mapping is not.
    D3D11_MAP type;
    // What the real map answered. It is filled in together with the padded rows, and its pointer
    // is good until the real unmap.
    D3D11_MAPPED_SUBRESOURCE real = {};
    Rows rows;
    std::unique_ptr<std::byte[]> padded;  // null where the real rows are handed out
    UINT paddedPitch = 0;
};

// Never destroyed: Direct3D may be gone by the time that statics are. Nothing is called into
// Direct3D under the lock, which Wine's own lock may be waiting on.
struct Records {
    std::mutex mutex;
    // A rule without an entry counts as Verdict::Fail.
    std::map<Rule, Verdict> verdicts;
    // Null unless a Breaches object lives; while it is set, findings go here instead of into the
    // test's output.
    Findings* collected = nullptr;
    // An entry exists from a successful map to its unmap. The pointer is a bare key that keeps no
    // reference to the resource.
    std::map<std::pair<const void*, UINT>, Mapping> mappings;  // by resource and subresource
    std::map<const void*, Visitor> visitors;                   // by context
}& records = *new Records;

// Answers whether a texture's keyed mutex is held by the texture's device. Install sets it before
// it places any hook, since the hooks call it without looking for null.
KeyedMutexHolding holdsKeyedMutex;

// Private data of the device, which goes with it.
constexpr GUID kProtectionId = {0x8e31f0a4, 0x5d2c, 0x4b7e, {0x93, 0x1a, 0x6c, 0x0f, 0x52, 0xd8, 0x47, 0xb1}};

// True when one of the findings fails the call.
bool Refuse(const char* call, const Findings& findings) {
    // Goes through all the findings even after one has failed the call, so that each is reported.
    // Without findings the answer is false and the call goes on.
    bool isRefused = false;
    std::lock_guard hold(records.mutex);
    for (const Rule rule : findings) {
        const auto found = records.verdicts.find(rule);
        const bool isFailure = found == records.verdicts.end() || found->second == Verdict::Fail;
        isRefused |= isFailure;
        // Collecting replaces the report, not the refusal: a call that breaks a failing rule is
        // still stopped while a Breaches object gathers the findings.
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

// FALSE for a null device, and for one on which the flag was never written, as GetPrivateData then
// fails.
BOOL ReadProtection(Device* device) {
    BOOL isOn = FALSE;
    UINT size = sizeof(isOn);
    return device && SUCCEEDED(device->GetPrivateData(kProtectionId, &size, &isOn)) && isOn;
}

// Answers the state from before the write, which is what SetMultithreadProtected has to return to
// its caller.
BOOL WriteProtection(Device* device, BOOL isOn) {
    const BOOL wasOn = ReadProtection(device);
    if (device) device->SetPrivateData(kProtectionId, sizeof(isOn), &isOn);
    return wasOn;
}

// GetDevice hands out a reference, which the ComPtr releases on return.
bool IsProtected(Context* context) {
    ComPtr<Device> device;
    context->GetDevice(&device);
    return ReadProtection(device.Get());
}

// A call on a context, from its start to its end.
class Visit {
public:
    explicit Visit(Context* context) {
        // With the protection on, threads may overlap. The call then stays uncounted, and context_
        // stays null, so the destructor does nothing even if the protection is switched off in the
        // meantime.
        if (IsProtected(context)) return;
        const DWORD thread = GetCurrentThreadId();
        {
            std::lock_guard hold(records.mutex);
            Visitor& visitor = records.visitors[context];
            // A thread that is already inside may enter again: a hooked call made within another
            // takes the depth from 1 to 2 and back, and the context stays taken until the outer
            // call ends.
            if (visitor.thread == 0 || visitor.thread == thread) {
                visitor.thread = thread;
                ++visitor.depth;
                context_ = context;
                return;
            }
        }
        // Stands after the block that holds the lock, because Refuse locks the same mutex and a
        // std::mutex cannot be locked twice by one thread. The second thread's visit is not
        // counted, so its end leaves the first one's depth alone. The answer is not used here: the
        // finding is reported, and the call goes on to its judge.
        Refuse("a context call", {Rule::ConcurrentContext});
    }

    // Takes back exactly what the constructor counted, and frees the context for other threads
    // when the outermost call ends.
    ~Visit() {
        if (!context_) return;
        std::lock_guard hold(records.mutex);
        Visitor& visitor = records.visitors[context_];
        if (--visitor.depth == 0) visitor.thread = 0;
    }

    // A copy would count the same visit down twice.
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

private:
    Context* context_ = nullptr;  // while it is counted
};

// Only the device that holds a texture's keyed mutex may touch the texture.
bool IsFreeToTouch(ID3D11Resource* resource) {
    // An empty slot or a null argument has nothing to guard.
    if (!resource) return true;
    const Resource described = Resource::Of(resource);
    if (!(described.miscFlags & D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)) return true;
    // The dimension is tested first because the cast to a 2D texture holds for nothing else. A
    // resource of another kind that carries the flag counts as not free.
    return described.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D &&
           holdsKeyedMutex(static_cast<ID3D11Texture2D*>(resource));
}

// Adds the rule at most once, even when both resources of a copy are out of reach. Null entries
// pass.
void JudgeKeyedMutexes(Rule rule, std::initializer_list<ID3D11Resource*> resources, Findings& findings) {
    if (!std::ranges::all_of(resources, IsFreeToTouch)) findings.push_back(rule);
}

// The result owns the reference that GetResource adds. Callers that pass on the bare pointer do so
// within one full expression, for which the temporary stays alive.
ComPtr<ID3D11Resource> FindResource(ID3D11View* view) {
    ComPtr<ID3D11Resource> resource;
    if (view) view->GetResource(&resource);
    return resource;
}

template <class Result>
Result Refusal() {
    // A refused method without a result, such as a draw, simply does nothing.
    if constexpr (!std::is_void_v<Result>) return E_INVALIDARG;
}

// Judges the calls of a method before they go on; a judge answers whether the call may. Calls of
// a context are visits.
template <auto kMethod, class Judge>
struct Checked;

// Takes a method pointer apart into its class, result and arguments, so that Call has the method's
// parameters with the object in front. Since Call is a static function with no place for state,
// the judge travels as a type and is made anew for each call, which works for lambdas without
// captures.
template <class Result, class Object, class... Arguments, Result (Object::*kMethod)(Arguments...),
          class Judge>
struct Checked<kMethod, Judge> {
    static Result Call(Object* object, Arguments... arguments) {
        // The real method runs only when the judge says yes; otherwise the caller gets the refusal
        // and Direct3D never sees the call.
        const auto judged = [&] {
            return Judge()(object, arguments...) ? real(object, arguments...) : Refusal<Result>();
        };
        if constexpr (std::is_base_of_v<Context, Object>) {
            // Opened before the judge runs and closed after the real call, so another thread that
            // enters at any point in between is noticed.
            const Visit visit(object);
            return judged();
        } else {
            return judged();
        }
    }

    // One for each pair of method and judge. Draw and DrawIndexed share a judge and still keep
    // separate real methods, because the method is part of the type.
    static inline Result (*real)(Object*, Arguments...);
};

// The judge's value is not needed, only its type, which is deduced from the unnamed parameter.
template <auto kMethod, class Judge>
void Check(IUnknown* object, Judge) {
    using Hook = Checked<kMethod, Judge>;
    HookMethod(object, kMethod, Hook::Call, Hook::real);
}

// For methods without rules of their own: hooking them still makes each call a visit.
const auto kAllowed = [](auto...) { return true; };

template <auto... kMethods>
void CountVisits(Context* context) {
    (Check<kMethods>(context, kAllowed), ...);
}

template <class Description>
bool JudgeCreation(const char* call, const Description* description, bool hasInitialData, auto** created) {
    // Nothing to judge without a description, so the real method answers for it.
    if (!description) return true;
    Findings findings;
    Direct3D11Rules::JudgeCreation(Resource::From(*description), hasInitialData, findings);
    if (!Refuse(call, findings)) return true;
    // A refused creation leaves null behind, so that the caller does not go on with a stale
    // pointer. The caller may have passed no place for the result at all.
    if (created) *created = nullptr;
    return false;
}

View ToView(const D3D11_SHADER_RESOURCE_VIEW_DESC& description) {
    View view = {ViewKind::ShaderResource, description.Format, static_cast<UINT>(description.ViewDimension)};
    switch (description.ViewDimension) {
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        view.firstLevel = description.Texture2D.MostDetailedMip;
        // May be -1, which as a UINT is the largest value and means all levels from the first one
        // on.
        view.levelCount = description.Texture2D.MipLevels;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        view.firstLevel = description.Texture2DArray.MostDetailedMip;
        view.levelCount = description.Texture2DArray.MipLevels;
        view.firstSlice = description.Texture2DArray.FirstArraySlice;
        view.sliceCount = description.Texture2DArray.ArraySize;
        break;
    // Other dimensions keep the defaults of View: one level and one slice, both from 0.
    default: break;
    }
    return view;
}

// Render-target, unordered-access and depth-stencil views name one mip level.
template <class Description>
View ToView(ViewKind kind, const Description& description, UINT arrayDimension) {
    View view = {kind, description.Format, static_cast<UINT>(description.ViewDimension)};
    // MipSlice stands first in both the Texture2D and the Texture2DArray member of the union, so
    // this one read serves both.
    view.firstLevel = description.Texture2D.MipSlice;
    if (view.dimension == arrayDimension) {
        view.firstSlice = description.Texture2DArray.FirstArraySlice;
        view.sliceCount = description.Texture2DArray.ArraySize;
    }
    return view;
}

// Null resources go through to the real method. A refusal clears the caller's pointer, as for the
// other creations.
bool JudgeView(const char* call, ID3D11Resource* resource, ViewKind kind, const std::optional<View>& view,
               auto** created) {
    if (!resource) return true;
    Findings findings;
    Direct3D11Rules::JudgeView(Resource::Of(resource), kind, view, findings);
    if (!Refuse(call, findings)) return true;
    if (created) *created = nullptr;
    return false;
}

// The judges are given the device first and ignore it. Of the initial data, just its presence
// matters to the rules.
void CheckCreations(Device* device) {
    Check<&Device::CreateTexture2D>(device, [](auto, auto description, auto data, auto created) {
        return JudgeCreation("CreateTexture2D", description, data != nullptr, created);
    });
    Check<&Device::CreateBuffer>(device, [](auto, auto description, auto data, auto created) {
        return JudgeCreation("CreateBuffer", description, data != nullptr, created);
    });
    Check<&Device::CreateShaderResourceView>(device, [](auto, auto resource, auto description, auto created) {
        // Without a description the view covers the whole resource in its own format, which the
        // rules are told by an absent view.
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
    Check<&Device::CreateDepthStencilView>(device, [](auto, auto resource, auto description, auto created) {
        const auto view = description ? std::optional(ToView(ViewKind::DepthStencil, *description,
                                                             D3D11_DSV_DIMENSION_TEXTURE2DARRAY))
                                      : std::nullopt;
        return JudgeView("CreateDepthStencilView", resource, ViewKind::DepthStencil, view, created);
    });
}

bool IsMapped(const void* resource, UINT subresource) {
    std::lock_guard hold(records.mutex);
    return records.mappings.contains({resource, subresource});
}

bool IsAnyMapped(const void* resource) {
    std::lock_guard hold(records.mutex);
    // Keys are ordered by resource and then by subresource, so this finds the resource's first
    // mapping, if it has one. With only subresource 3 mapped, the search for subresource 0 lands
    // on 3 and the resource matches; with none mapped, it lands on another resource or on the end.
    const auto found = records.mappings.lower_bound({resource, 0});
    return found != records.mappings.end() && found->first.first == resource;
}

bool JudgeCopy(const char* call, ID3D11Resource* destination, ID3D11Resource* source,
               const std::optional<CopyRegion>& region) {
    if (!destination || !source) return true;
    Findings findings;
    Direct3D11Rules::JudgeCopy(Resource::Of(destination), Resource::Of(source), destination == source, region,
                               findings);
    // A copy of one region minds just the two subresources it names, so subresource 0 can be
    // copied while 1 is mapped. A copy of the whole resource minds every mapping of either side.
    const bool isMapped = region ? IsMapped(destination, region->destinationSubresource) ||
                                       IsMapped(source, region->sourceSubresource)
                                 : IsAnyMapped(destination) || IsAnyMapped(source);
    if (isMapped) findings.push_back(Rule::CopyWhileMapped);
    JudgeKeyedMutexes(Rule::CopyWithoutKeyedMutex, {destination, source}, findings);
    return !Refuse(call, findings);
}

// A box that is null stands for the whole subresource.
bool JudgeUpdate(const char* call, ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box) {
    if (!destination) return true;
    Findings findings;
    Direct3D11Rules::JudgeUpdate(Resource::Of(destination), subresource, box, findings);
    JudgeKeyedMutexes(Rule::CopyWithoutKeyedMutex, {destination}, findings);
    return !Refuse(call, findings);
}

// A clear renders into its view's resource.
bool JudgeClear(const char* call, ID3D11View* view) {
    // A null view has no resource, which counts as free, so the call goes on.
    Findings findings;
    JudgeKeyedMutexes(Rule::RenderWithoutKeyedMutex, {FindResource(view).Get()}, findings);
    return !Refuse(call, findings);
}

// Releases the views that a getter of the context handed out; false when one of their resources may
// not be touched.
template <class View, size_t kExtent>
bool AreFreeToTouch(std::span<View*, kExtent> views) {
    bool areFree = true;
    for (View* view : views) {
        if (!view) continue;
        // The check stands before the && and the loop never stops early: each view carries a
        // reference from the getter, and one that was skipped would leak.
        areFree = IsFreeToTouch(FindResource(view).Get()) && areFree;
        view->Release();
    }
    return areFree;
}

// Feature level 11.1 raised the number of slots from 8 to 64. Asking for more than the device has
// would be an invalid call of its own, so callers size their arrays for 64 and use as many as this
// says.
UINT CountUnorderedSlots(Context* context) {
    ComPtr<Device> device;
    context->GetDevice(&device);
    return device->GetFeatureLevel() >= D3D_FEATURE_LEVEL_11_1 ? D3D11_1_UAV_SLOT_COUNT
                                                               : D3D11_PS_CS_UAV_REGISTER_COUNT;
}

using InputGetter = void (STDMETHODCALLTYPE Context::*)(UINT, UINT, ID3D11ShaderResourceView**);

// Slots without a view stay null and are passed over. The references that the getter adds are
// released again by AreFreeToTouch.
bool AreInputsFree(Context* context, InputGetter get) {
    std::array<ID3D11ShaderResourceView*, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT> inputs = {};
    (context->*get)(0, inputs.size(), inputs.data());
    return AreFreeToTouch(std::span(inputs));
}

// What a draw renders from and to: the resources behind the views bound to the graphics stages.
bool IsDrawingFree(Context* context) {
    bool areFree = true;
    for (const InputGetter get :
         {&Context::VSGetShaderResources, &Context::HSGetShaderResources, &Context::DSGetShaderResources,
          &Context::GSGetShaderResources, &Context::PSGetShaderResources}) {
        areFree = AreInputsFree(context, get) && areFree;
    }
    std::array<ID3D11RenderTargetView*, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT> targets = {};
    ID3D11DepthStencilView* depth = nullptr;
    std::array<ID3D11UnorderedAccessView*, D3D11_1_UAV_SLOT_COUNT> outputs = {};
    const UINT outputCount = CountUnorderedSlots(context);
    // Also reads the bound unordered-access views, from slot 0 on. All the views come back with
    // references, so the three checks below must each run whatever the others find; hence each is
    // called to the left of its &&.
    context->OMGetRenderTargetsAndUnorderedAccessViews(targets.size(), targets.data(), &depth, 0, outputCount,
                                                       outputs.data());
    areFree = AreFreeToTouch(std::span(targets)) && areFree;
    areFree = AreFreeToTouch(std::span(&depth, 1)) && areFree;
    return AreFreeToTouch(std::span(outputs).first(outputCount)) && areFree;
}

bool IsDispatchFree(Context* context) {
    std::array<ID3D11UnorderedAccessView*, D3D11_1_UAV_SLOT_COUNT> outputs = {};
    const UINT outputCount = CountUnorderedSlots(context);
    context->CSGetUnorderedAccessViews(0, outputCount, outputs.data());
    // Done before the inputs are looked at, and kept in a variable, so that the outputs are
    // released whatever the inputs turn out to be.
    const bool areOutputsFree = AreFreeToTouch(std::span(outputs).first(outputCount));
    return AreInputsFree(context, &Context::CSGetShaderResources) && areOutputsFree;
}

// When the rule's verdict is not Fail, the finding is still reported but the rendering goes ahead.
bool JudgeRendering(const char* call, bool isFree) {
    return isFree || !Refuse(call, {Rule::RenderWithoutKeyedMutex});
}

// Windows may hand out rows longer than their texels, and code that takes them for tight must show a
// wrong picture: here each row is padded up to an alignment, and always beyond its texels.
constexpr UINT kPitchAlignment = 256;

// Of a texture alone: a buffer has no rows, and the planes of video formats are not modelled.
std::optional<Rows> MeasureRows(const Resource& resource, UINT subresource) {
    const UINT elementBytes = Direct3D11Formats::CountElementBytes(resource.format);
    // No measure means no padding: the caller then works on the real memory.
    if (resource.dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D || elementBytes == 0) return std::nullopt;
    // Subresources are numbered level by level within each slice. With 3 levels, subresource 5 is
    // level 2 of slice 1, as 5 % 3 = 2.
    const UINT level = subresource % resource.CountLevels();
    const UINT side = Direct3D11Formats::IsBlockCompressed(resource.format) ? 4 : 1;
    // Rounds up to whole blocks, as a block that is partly filled is stored in full. A compressed
    // level 10 texels wide takes (10 + 3) / 4 = 3 blocks, which at 8 bytes each are 24 bytes.
    return Rows{(resource.WidthOf(level) + side - 1) / side * elementBytes,
                (resource.HeightOf(level) + side - 1) / side};
}

// Copies the texels and leaves the rest of each row alone, so the two pitches may differ in either
// direction. The row is a size_t so that the offset cannot overflow 32 bits.
void CopyRows(void* destination, UINT destinationPitch, const void* source, UINT sourcePitch, Rows rows) {
    for (size_t row = 0; row < rows.count; ++row) {
        std::memcpy(static_cast<std::byte*>(destination) + row * destinationPitch,
                    static_cast<const std::byte*>(source) + row * sourcePitch, rows.bytes);
    }
}

// Hands out the padded rows in place of the real ones; what is discarded starts out as zeros.
Mapping Pad(const Resource& resource, UINT subresource, D3D11_MAP type, D3D11_MAPPED_SUBRESOURCE* mapped) {
    Mapping mapping = {type};
    // A caller may pass no place for the mapping; there is then nothing to replace.
    const std::optional<Rows> rows = mapped ? MeasureRows(resource, subresource) : std::nullopt;
    if (!rows) return mapping;
    mapping.real = *mapped;
    mapping.rows = *rows;
    // The + 1 makes the pitch longer than the texels even when they already fill the alignment:
    // 100 bytes give 256, and 256 bytes give 512.
    mapping.paddedPitch = (rows->bytes / kPitchAlignment + 1) * kPitchAlignment;
    // make_unique clears the array, which gives the zeros of a discarding map and of the padding.
    mapping.padded = std::make_unique<std::byte[]>(size_t{mapping.paddedPitch} * rows->count);
    // The other types start from the real content, because the unmap writes every row back:
    // without this copy, texels that the caller left alone would be overwritten with zeros.
    if (type != D3D11_MAP_WRITE_DISCARD)
        CopyRows(mapping.padded.get(), mapping.paddedPitch, mapped->pData, mapped->RowPitch, *rows);
    *mapped = {mapping.padded.get(), mapping.paddedPitch, mapping.paddedPitch * rows->count};
    return mapping;
}

void Unpad(const Mapping& mapping) {
    // Memory mapped for reading must not be written to. Without padded rows, the caller has
    // already worked on the real ones.
    if (!mapping.padded || mapping.type == D3D11_MAP_READ) return;
    CopyRows(mapping.real.pData, mapping.real.RowPitch, mapping.padded.get(), mapping.paddedPitch,
             mapping.rows);
}

// The real methods, filled in when the hooks are placed. Map and Unmap keep their own because they
// also have work to do around the real call, which a judge cannot express.
HRESULT (*realMap)(Context*, ID3D11Resource*, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE*);
void (*realUnmap)(Context*, ID3D11Resource*, UINT);

HRESULT MapChecked(Context* context, ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                   D3D11_MAPPED_SUBRESOURCE* mapped) {
    const Visit visit(context);
    if (!resource) return realMap(context, resource, subresource, type, flags, mapped);
    const Resource described = Resource::Of(resource);
    Findings findings;
    JudgeMap(described, type, flags, findings);
    // A subresource must be unmapped before it is mapped again.
    if (IsMapped(resource, subresource)) findings.push_back(Rule::MapPairing);
    JudgeKeyedMutexes(Rule::CopyWithoutKeyedMutex, {resource}, findings);
    if (Refuse("Map", findings)) return E_INVALIDARG;
    const HRESULT result = realMap(context, resource, subresource, type, flags, mapped);
    // A failed map, such as one that was told not to wait, leaves no record and needs no unmap.
    if (FAILED(result)) return result;
    Mapping mapping = Pad(described, subresource, type, mapped);
    std::lock_guard hold(records.mutex);
    // Moving the mapping keeps the padded array where it is, so the pointer already given to the
    // caller stays valid until the unmap.
    records.mappings.emplace(std::pair(resource, subresource), std::move(mapping));
    return result;
}

void UnmapChecked(Context* context, ID3D11Resource* resource, UINT subresource) {
    const Visit visit(context);
    std::optional<Mapping> mapping;
    {
        std::lock_guard hold(records.mutex);
        // Takes the record out under the lock, so that the rows can be copied back after it is
        // released.
        if (auto node = records.mappings.extract({resource, subresource})) mapping = std::move(node.mapped());
    }
    if (mapping) {
        // Must come before the real unmap, after which the real rows are no longer mapped.
        Unpad(*mapping);
    } else if (Refuse("Unmap", {Rule::MapPairing})) {
        return;
    }
    // Also reached without a record when the verdict on unpaired calls is not Fail.
    realUnmap(context, resource, subresource);
}

// Every form of a draw, a dispatch and a clear.
void CheckRendering(Context* context) {
    // One judge serves all the draws, whatever their arguments: what matters is what is bound when
    // the call is made.
    const auto draws = [](Context* self, auto...) { return JudgeRendering("a draw", IsDrawingFree(self)); };
    Check<&Context::Draw>(context, draws);
    Check<&Context::DrawIndexed>(context, draws);
    Check<&Context::DrawInstanced>(context, draws);
    Check<&Context::DrawIndexedInstanced>(context, draws);
    Check<&Context::DrawAuto>(context, draws);
    Check<&Context::DrawInstancedIndirect>(context, draws);
    Check<&Context::DrawIndexedInstancedIndirect>(context, draws);
    const auto dispatches = [](Context* self, auto...) {
        return JudgeRendering("a dispatch", IsDispatchFree(self));
    };
    Check<&Context::Dispatch>(context, dispatches);
    Check<&Context::DispatchIndirect>(context, dispatches);
    Check<&Context::ClearRenderTargetView>(
        context, [](auto, auto view, auto...) { return JudgeClear("ClearRenderTargetView", view); });
    Check<&Context::ClearDepthStencilView>(
        context, [](auto, auto view, auto...) { return JudgeClear("ClearDepthStencilView", view); });
    Check<&Context::ClearUnorderedAccessViewUint>(
        context, [](auto, auto view, auto...) { return JudgeClear("ClearUnorderedAccessViewUint", view); });
    Check<&Context::ClearUnorderedAccessViewFloat>(
        context, [](auto, auto view, auto...) { return JudgeClear("ClearUnorderedAccessViewFloat", view); });
}

// The newer forms of copies, updates and clears, which the same rules judge.
void CheckNewerCommands(ID3D11DeviceContext1* context) {
    Check<&ID3D11DeviceContext1::CopySubresourceRegion1>(
        context,
        [](auto, auto destination, UINT to, UINT x, UINT y, UINT z, auto source, UINT from, auto box, UINT) {
            // The box is copied into the region; a null one becomes absent and so means the whole
            // subresource.
            const CopyRegion region = {to, x, y, z, from, box ? std::optional(*box) : std::nullopt};
            return JudgeCopy("CopySubresourceRegion1", destination, source, region);
        });
    Check<&ID3D11DeviceContext1::UpdateSubresource1>(
        context, [](auto, auto destination, UINT subresource, auto box, auto...) {
            return JudgeUpdate("UpdateSubresource1", destination, subresource, box);
        });
    Check<&ID3D11DeviceContext1::ClearView>(
        context, [](auto, auto view, auto...) { return JudgeClear("ClearView", view); });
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
    Check<&Context::UpdateSubresource>(
        context, [](auto, auto destination, UINT subresource, auto box, auto...) {
            return JudgeUpdate("UpdateSubresource", destination, subresource, box);
        });
    Check<&Context::GenerateMips>(context, [](auto, ID3D11ShaderResourceView* view) {
        if (!view) return true;
        const ComPtr<ID3D11Resource> resource = FindResource(view);
        Findings findings;
        JudgeMipGeneration(Resource::Of(resource.Get()), findings);
        // Making mips writes the lower levels by rendering, so it is held to the rule for
        // rendering and not to the one for copies.
        JudgeKeyedMutexes(Rule::RenderWithoutKeyedMutex, {resource.Get()}, findings);
        return !Refuse("GenerateMips", findings);
    });
    HookMethod(context, &Context::Map, MapChecked, realMap);
    HookMethod(context, &Context::Unmap, UnmapChecked, realUnmap);
    CheckRendering(context);
    // Calls that set or read state have no rules here and are hooked for their visits alone. A
    // context method that is neither in this list nor checked above is not counted.
    CountVisits<&Context::Flush, &Context::ClearState, &Context::OMSetRenderTargets,
                &Context::OMGetRenderTargets, &Context::OMSetBlendState, &Context::RSSetState,
                &Context::RSSetViewports, &Context::RSSetScissorRects, &Context::IASetInputLayout,
                &Context::IASetVertexBuffers, &Context::IASetIndexBuffer, &Context::IASetPrimitiveTopology,
                &Context::VSSetShader, &Context::PSSetShader, &Context::CSSetShader,
                &Context::VSSetConstantBuffers, &Context::PSSetConstantBuffers,
                &Context::CSSetConstantBuffers, &Context::PSSetShaderResources,
                &Context::CSSetShaderResources, &Context::CSSetUnorderedAccessViews, &Context::PSSetSamplers>(
        context);
}

// The older protection is the device's, the newer its immediate context's.
ComPtr<Device> FindDevice(ID3D10Multithread* protection) {
    return QueryAs<Device>(protection);
}

// Null when the object is not a context; ReadProtection then answers FALSE.
ComPtr<Device> FindDevice(ID3D11Multithread* protection) {
    ComPtr<Device> device;
    if (const auto immediate = QueryAs<Context>(protection)) immediate->GetDevice(&device);
    return device;
}

// Wine serialises every call, whatever it is told.
template <class Protection>
void ModelProtection(Protection* protection) {
    // The interface may not be offered, and then there is nothing to model.
    if (!protection) return;
    // Statics of a template exist once for each Protection, so the two interfaces do not overwrite
    // each other's real methods. Being static, they can also be used by lambdas that capture
    // nothing, which the conversion to function pointers requires.
    static BOOL (*realSet)(Protection*, BOOL);
    static BOOL (*realGet)(Protection*);
    HookMethod(
        protection, &Protection::SetMultithreadProtected,
        +[](Protection* self, BOOL isOn) {
            realSet(self, isOn);
            // Both interfaces end up at the same device's flag, so what is set through one is read
            // through the other and by IsProtected.
            return WriteProtection(FindDevice(self).Get(), isOn);
        },
        realSet);
    HookMethod(
        protection, &Protection::GetMultithreadProtected,
        +[](Protection* self) { return ReadProtection(FindDevice(self).Get()); }, realGet);
}

}  // namespace

// Once only: hooks that others have put over these since would be undone.
void Install(ID3D11Device* anyDevice, KeyedMutexHolding isHeld) {
    static std::once_flag installed;
    // Later calls change nothing, and the device and callback they bring are ignored.
    std::call_once(installed, [&] {
        holdsKeyedMutex = isHeld;
        ComPtr<Context> context;
        anyDevice->GetImmediateContext(&context);
        CheckCreations(anyDevice);
        CheckCommands(context.Get());
        // The newer methods are checked where the context offers them.
        if (const auto newer = QueryAs<ID3D11DeviceContext1>(context)) CheckNewerCommands(newer.Get());
        ModelProtection(QueryAs<ID3D10Multithread>(anyDevice).Get());
        ModelProtection(QueryAs<ID3D11Multithread>(context).Get());
    });
}

bool SetVerdict(Rule rule, Verdict verdict) {
    // A documented rule cannot be softened: its verdict stays as it is, and the caller learns so
    // from the false.
    if (Describe(rule).isDocumented) return false;
    std::lock_guard hold(records.mutex);
    records.verdicts[rule] = verdict;
    return true;
}

// Collects for the whole process and not just for this thread. There is a single place for the
// findings, so one such object may live at a time.
Breaches::Breaches() {
    std::lock_guard hold(records.mutex);
    records.collected = new Findings;
}

Breaches::~Breaches() {
    std::lock_guard hold(records.mutex);
    // Clearing the pointer turns reporting back on. Findings that were not taken by then are
    // dropped unreported.
    delete std::exchange(records.collected, nullptr);
}

// Hands over what was found since the last call and leaves an empty list, so a test can check one
// step after another. A rule broken twice is listed twice, in the order of the calls.
Findings Breaches::Take() {
    std::lock_guard hold(records.mutex);
    return std::exchange(*records.collected, {});
}

}  // namespace Pelora::Testing::Direct3D11Validation
