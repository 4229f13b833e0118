/*
 * Hooks Direct3D 12 methods and keeps a record of what command lists, descriptors and root
 * signatures refer to, so that misuse fails the running test. While a list is recorded, the hooks
 * gather the steps it takes on resources and the objects it needs; ExecuteCommandLists hands that
 * Work to the Timeline, which checks states in submission order and holds the work back until a
 * fence wait releases it. Watched objects carry a LifeWatch, whose end triggers the check for a
 * release that comes too early. The hooks share one set of records under one lock. Install must
 * come before the creation of whatever is to be watched.
 */
#include "tests/standins/validation/Direct3D12Validation.h"

#include "tests/standins/validation/Timeline.h"
#include "tests/support/Hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <span>

namespace Pelora::Testing::Direct3D12Validation {
namespace {

using Device = ID3D12Device;
using List = ID3D12GraphicsCommandList;

// What is bound at one of a list's two bind points, graphics or compute. The tables are keyed by
// root parameter index, the same index that ReadTables gives their ranges.
struct RootArguments {
    const ID3D12RootSignature* signature = nullptr;
    std::map<UINT, D3D12_GPU_DESCRIPTOR_HANDLE> tables;
};

// What a list has gathered since its creation or last reset. The target turns into a step only
// when a draw uses it, so binding it demands no state yet.
struct Recording {
    Work work;
    ID3D12DescriptorHeap* heap = nullptr;
    const ID3D12Resource* target = nullptr;
    RootArguments graphics;
    RootArguments compute;
};

// Never destroyed: Direct3D may be gone by the time that statics are.
struct Records {
    // Recursive because one hooked call can lead to another on the same thread: the observer of
    // CreateCommandQueue has the Timeline create a fence, and that creation is hooked and locks
    // again.
    std::recursive_mutex mutex;
    Timeline timeline;
    std::map<const void*, Recording> lists;
    std::map<const void*, std::vector<D3D12_DESCRIPTOR_RANGE>> signatures;  // one range for each table
    // From a descriptor's CPU address to the resource it shows. Null stands for a view without a
    // resource to check, as constant buffer views are filed.
    std::map<SIZE_T, const ID3D12Resource*> descriptors;
    // Distance in bytes between neighbouring descriptors of a CBV, SRV and UAV heap. UseTables
    // divides by it, so it must be set before the first draw or dispatch.
    UINT descriptorSize = 0;
    Counts counts;
}& records = *new Records;

// Shows the calls of a method to a function without captures, under the records' lock.
template <auto kMethod, bool kAfterSuccess, class Observer>
struct Spy;

// Takes the method's type apart, so that Call has the same parameters with the object in front.
// The observer is made anew from its type at each call, which the language allows only for a
// lambda without captures.
template <class Result, class Object, class... Arguments, Result (Object::*kMethod)(Arguments...),
          bool kAfterSuccess, class Observer>
struct Spy<kMethod, kAfterSuccess, Observer> {
    static Result Call(Object* object, Arguments... arguments) {
        std::lock_guard hold(records.mutex);
        // An observer of a creation needs the finished object, so it runs after the real call and
        // is skipped when that fails. Another success code than S_OK is not passed on.
        if constexpr (kAfterSuccess) {
            RETURN_IF_FAILED(real(object, arguments...));
            Observer()(object, arguments...);
            return S_OK;
        } else {
            // Ahead of the real call, so that a fault is noted before it takes effect, and so that
            // a submission finds its wait already in the queue.
            Observer()(object, arguments...);
            return real(object, arguments...);
        }
    }

    // The method that Call stands in front of. Each combination of method, order and observer type
    // is its own instantiation, and so has its own pointer.
    static inline Result (*real)(Object*, Arguments...);
};

// The observer is passed for its type alone; the parameter is there so that a lambda can be
// written in place.
template <auto kMethod, bool kAfterSuccess = false, class Observer>
void Before(IUnknown* object, Observer) {
    using Hook = Spy<kMethod, kAfterSuccess, Observer>;
    HookMethod(object, kMethod, Hook::Call, Hook::real);
}

// Only for methods that return an HRESULT, since Spy tests the result.
template <auto kMethod, class Observer>
void After(IUnknown* object, Observer observer) {
    Before<kMethod, true>(object, observer);
}

// Asks both places where a need can stand: the work that the Timeline holds back, and the
// recordings of lists not yet submitted. The caller holds the lock.
void ExpectUnneeded(const void* object, const char* fault) {
    const auto isRecordedWith = [&](const auto& list) { return list.second.work.needs.contains(object); };
    EXPECT_FALSE(records.timeline.IsNeeded(object) || std::ranges::any_of(records.lists, isRecordedWith))
        << fault << " while a command list needs it";
}

// Private data of an object, which ends with it.
class LifeWatch final : public ComObject<IUnknown> {
public:
    // The object takes its own reference to the watch, and the one made here ends with the
    // statement. The object's end thus releases the last reference and runs the destructor below.
    // Queues, fences, allocators and lists pass false, as Counts leaves them out.
    static void Attach(void* object, bool isCounted = true) {
        static constexpr GUID kId = {
            0x5b0c6e1a, 0x27d4, 0x4f83, {0x9a, 0x61, 0x3e, 0xc8, 0x14, 0x70, 0xb2, 0x5d}};
        static_cast<ID3D12Object*>(object)->SetPrivateDataInterface(
            kId, MakeCom<LifeWatch>(object, isCounted).Get());
    }

    // Takes no lock, because Attach is called from observers, which run under the one that Spy
    // holds.
    LifeWatch(const void* object, bool isCounted) : object_(object), count_(isCounted ? 1 : 0) {
        records.counts.createdObjects += count_;
        records.counts.liveObjects += count_;
    }

private:
    // A release can come outside of any hook, so the lock is taken here. The entries go because a
    // later object may get the same address and must not inherit a state or a recording.
    ~LifeWatch() override {
        std::lock_guard hold(records.mutex);
        ExpectUnneeded(object_, "an object is released");
        records.timeline.Forget(object_);
        records.lists.erase(object_);
        records.counts.liveObjects -= count_;
    }

    const void* const object_;
    const int count_;
};

// Expects each root parameter to be a descriptor table, and reads its first range. The ranges are
// copied, since the description belongs to the reader and ends with it.
std::vector<D3D12_DESCRIPTOR_RANGE> ReadTables(const void* blob, SIZE_T size) {
    ComPtr<ID3D12RootSignatureDeserializer> reader;
    ThrowIfFailed(D3D12CreateRootSignatureDeserializer(blob, size, IID_PPV_ARGS(reader.GetAddressOf())));
    const D3D12_ROOT_SIGNATURE_DESC* description = reader->GetRootSignatureDesc();
    std::vector<D3D12_DESCRIPTOR_RANGE> tables;
    for (const D3D12_ROOT_PARAMETER& parameter :
         std::span(description->pParameters, description->NumParameters))
        tables.push_back(*parameter.DescriptorTable.pDescriptorRanges);
    return tables;
}

// Descriptors have no lifetime of their own to watch, so a need for one is expressed by its CPU
// address, which UseTables puts among the needs of a list.
void WriteDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE handle, const ID3D12Resource* resource) {
    ExpectUnneeded(reinterpret_cast<void*>(handle.ptr), "a descriptor is overwritten");
    records.descriptors[handle.ptr] = resource;
}

void Use(const List* list, const ID3D12Resource* resource, D3D12_RESOURCE_STATES state) {
    if (resource) records.lists[list].work.Add({resource, state});
}

void UseForCopy(const List* list, const ID3D12Resource* destination, const ID3D12Resource* source) {
    Use(list, destination, D3D12_RESOURCE_STATE_COPY_DEST);
    Use(list, source, D3D12_RESOURCE_STATE_COPY_SOURCE);
}

// Resolves the tables at the draw or dispatch rather than when they are set, so the descriptors
// count as they are at that moment. With a descriptor size of 32, a heap that starts at 1000 and a
// table at 1064, first is 2; a range of 3 covers entries 2 to 4 and asks for a heap of at least 5.
void UseTables(const List* list, const RootArguments& arguments, D3D12_RESOURCE_STATES readState) {
    Recording& recording = records.lists[list];
    // A failed assertion leaves only this function: the remaining tables go unchecked, and the
    // real draw or dispatch still follows.
    ASSERT_TRUE(arguments.signature && recording.heap) << "no root signature or no descriptor heap is set";
    const auto& ranges = records.signatures[arguments.signature];
    // Equal sizes prove that no parameter is missing only together with ranges.at below, which
    // throws for an index that the signature does not have.
    ASSERT_EQ(arguments.tables.size(), ranges.size()) << "a root parameter is not set";
    for (const auto& [index, table] : arguments.tables) {
        const D3D12_DESCRIPTOR_RANGE& range = ranges.at(index);
        const UINT64 first =
            (table.ptr - recording.heap->GetGPUDescriptorHandleForHeapStart().ptr) / records.descriptorSize;
        ASSERT_LE(first + range.NumDescriptors, recording.heap->GetDesc().NumDescriptors)
            << "a descriptor table reaches beyond its heap";
        const bool isWritten = range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
        for (UINT64 entry = first; entry < first + range.NumDescriptors; ++entry) {
            // The table gives a GPU handle, but WriteDescriptor files resources by CPU address.
            // The index within the heap is the same for both.
            const SIZE_T address =
                recording.heap->GetCPUDescriptorHandleForHeapStart().ptr + entry * records.descriptorSize;
            recording.work.needs.insert(reinterpret_cast<void*>(address));
            Use(list, records.descriptors[address],
                isWritten ? D3D12_RESOURCE_STATE_UNORDERED_ACCESS : readState);
        }
    }
}

void SetSignature(Recording& recording, RootArguments& arguments, const ID3D12RootSignature* signature) {
    // Drops the tables set under the former signature, so each has to be set again before the next
    // draw or dispatch.
    arguments = {signature};
    recording.work.needs.insert(signature);
    ++records.counts.pipelineChanges;
}

// The creations of views return nothing that could be tested for success, so they are watched with
// Before, the others with After.
void WatchCreations(Device* device) {
    // Fits the creations whose parameters are a description, an interface id and the out pointer,
    // with the device in front.
    const auto watchResult = [](auto, auto, auto&, void** out) { LifeWatch::Attach(*out); };
    After<&Device::CreateDescriptorHeap>(device, watchResult);
    After<&Device::CreateGraphicsPipelineState>(device, watchResult);
    After<&Device::CreateComputePipelineState>(device, watchResult);
    After<&Device::CreateRootSignature>(device,
                                        [](auto, auto, const void* blob, SIZE_T size, auto&, void** out) {
                                            LifeWatch::Attach(*out);
                                            records.signatures[*out] = ReadTables(blob, size);
                                        });
    After<&Device::CreateCommittedResource>(
        device, [](auto, auto, auto, auto, auto state, auto, auto&, void** out) {
            // The state given at creation is what the first step on the resource is compared with.
            LifeWatch::Attach(*out);
            records.timeline.AddResource(static_cast<ID3D12Resource*>(*out), state);
        });
    After<&Device::CreateCommandQueue>(device, [](Device* owner, auto, auto&, void** out) {
        LifeWatch::Attach(*out, false);
        records.timeline.AddQueue(static_cast<ID3D12CommandQueue*>(*out), owner);
    });
    After<&Device::CreateFence>(device,
                                [](auto, auto, auto, auto&, void** out) { LifeWatch::Attach(*out, false); });
    After<&Device::CreateCommandAllocator>(
        device, [](auto, auto, auto&, void** out) { LifeWatch::Attach(*out, false); });
    After<&Device::CreateCommandList>(device, [](auto, auto, auto, auto allocator, auto, auto&, void** out) {
        LifeWatch::Attach(*out, false);
        // A new list is already recording, so it needs its allocator at once: resetting that
        // allocator fails until the list has been submitted and its work released.
        records.lists[*out] = {.work = {.needs = {allocator}}};
    });

    const auto watchView = [](auto, auto resource, auto, auto handle) { WriteDescriptor(handle, resource); };
    Before<&Device::CreateShaderResourceView>(device, watchView);
    Before<&Device::CreateRenderTargetView>(device, watchView);
    Before<&Device::CreateUnorderedAccessView>(
        device, [](auto, auto resource, auto, auto, auto handle) { WriteDescriptor(handle, resource); });
    Before<&Device::CreateConstantBufferView>(
        device, [](auto, auto, auto handle) { WriteDescriptor(handle, nullptr); });
}

void WatchBindings(List* any) {
    // A failed reset leaves the former recording in place. A successful one drops it, along with
    // the needs of a list that was never submitted.
    After<&List::Reset>(any, [](List* list, auto allocator, auto) {
        records.lists[list] = {.work = {.needs = {allocator}}};
    });
    Before<&List::SetDescriptorHeaps>(any, [](List* list, auto, auto heaps) {
        // Tables are resolved in the first heap of the array.
        records.lists[list].heap = *heaps;
        records.lists[list].work.needs.insert(*heaps);
    });
    Before<&List::SetPipelineState>(any, [](List* list, auto state) {
        if (!state) return;  // a reset of the list
        records.lists[list].work.needs.insert(state);
        ++records.counts.pipelineChanges;
    });
    Before<&List::SetGraphicsRootSignature>(any, [](List* list, auto signature) {
        SetSignature(records.lists[list], records.lists[list].graphics, signature);
    });
    Before<&List::SetComputeRootSignature>(any, [](List* list, auto signature) {
        SetSignature(records.lists[list], records.lists[list].compute, signature);
    });
    Before<&List::SetGraphicsRootDescriptorTable>(
        any, [](List* list, UINT index, auto table) { records.lists[list].graphics.tables[index] = table; });
    Before<&List::SetComputeRootDescriptorTable>(
        any, [](List* list, UINT index, auto table) { records.lists[list].compute.tables[index] = table; });
    Before<&List::OMSetRenderTargets>(any, [](List* list, UINT count, auto views, auto, auto) {
        // The view is looked up now, so overwriting its descriptor later does not change the
        // target. A count of zero unbinds it.
        records.lists[list].target = count > 0 ? records.descriptors[views->ptr] : nullptr;
    });
}

void WatchCommands(List* any) {
    Before<&List::ResourceBarrier>(any, [](List* list, UINT count, auto barriers) {
        for (const D3D12_RESOURCE_BARRIER& barrier : std::span(barriers, count)) {
            // Aliasing and UAV barriers name no before- and after-state to compare.
            if (barrier.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION) continue;
            const auto& [resource, subresource, before, after] = barrier.Transition;
            // The state is kept for the resource as a whole, so the subresource plays no part.
            records.lists[list].work.Add({resource, before, after});
        }
    });
    Before<&List::CopyResource>(any, [](List* list, auto to, auto from) { UseForCopy(list, to, from); });
    Before<&List::CopyBufferRegion>(
        any, [](List* list, auto to, auto, auto from, auto...) { UseForCopy(list, to, from); });
    Before<&List::CopyTextureRegion>(any, [](List* list, auto to, auto, auto, auto, auto from, auto) {
        UseForCopy(list, to->pResource, from->pResource);
    });
    Before<&List::ClearRenderTargetView>(any, [](List* list, auto view, auto...) {
        Use(list, records.descriptors[view.ptr], D3D12_RESOURCE_STATE_RENDER_TARGET);
    });
    Before<&List::DrawInstanced>(any, [](List* list, auto...) {
        Use(list, records.lists[list].target, D3D12_RESOURCE_STATE_RENDER_TARGET);
        // Direct3D 12 has separate states for reading in a pixel shader and in other shaders,
        // hence the different read states of a draw and a dispatch.
        UseTables(list, records.lists[list].graphics, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    });
    Before<&List::Dispatch>(any, [](List* list, auto...) {
        UseTables(list, records.lists[list].compute, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    });
}

void WatchExecution(ID3D12CommandQueue* anyQueue, ID3D12Fence* anyFence,
                    ID3D12CommandAllocator* anyAllocator) {
    Before<&ID3D12CommandQueue::ExecuteCommandLists>(anyQueue, [](auto queue, UINT count, auto lists) {
        for (const ID3D12CommandList* list : std::span(lists, count)) {
            // Moves the needs from the list to the Timeline under one lock, so there is no moment
            // at which an allocator or a descriptor seems free. The list is left with an empty
            // recording.
            records.timeline.Submit(queue, std::exchange(records.lists[list], {}).work);
            ++records.counts.submittedLists;
        }
    });
    Before<&ID3D12CommandQueue::Signal>(
        anyQueue, [](auto queue, auto fence, UINT64 value) { records.timeline.Signal(queue, fence, value); });
    Before<&ID3D12Fence::SetEventOnCompletion>(anyFence, [](auto fence, UINT64 value, auto) {
        // Has to come before the real call: the queue is stuck at its gate until RunUntil opens
        // it, and otherwise the event would never be set.
        records.timeline.RunUntil(fence, value);
        ++records.counts.fenceWaits;
    });
    Before<&ID3D12CommandAllocator::Reset>(
        anyAllocator, [](auto allocator) { ExpectUnneeded(allocator, "an allocator is reset"); });
}

}  // namespace

// Makes one object of each kind only to reach its method table. They are created before the hooks
// are in place, so they carry no LifeWatch and do not enter the counts. They end with this
// function, while the hooks stay in the shared tables.
void Install(ID3D12Device* anyDevice) {
    const D3D12_COMMAND_QUEUE_DESC direct = {D3D12_COMMAND_LIST_TYPE_DIRECT};
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12Fence> fence;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<List> list;
    ThrowIfFailed(anyDevice->CreateCommandQueue(&direct, IID_PPV_ARGS(queue.GetAddressOf())));
    ThrowIfFailed(anyDevice->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(fence.GetAddressOf())));
    ThrowIfFailed(anyDevice->CreateCommandAllocator(direct.Type, IID_PPV_ARGS(allocator.GetAddressOf())));
    ThrowIfFailed(anyDevice->CreateCommandList(0, direct.Type, allocator.Get(), nullptr,
                                               IID_PPV_ARGS(list.GetAddressOf())));

    records.descriptorSize =
        anyDevice->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    WatchCreations(anyDevice);
    WatchBindings(list.Get());
    WatchCommands(list.Get());
    WatchExecution(queue.Get(), fence.Get(), allocator.Get());
}

// Returns a copy taken under the lock, so the figures belong to the same moment.
Counts GetCounts() {
    std::lock_guard hold(records.mutex);
    return records.counts;
}

}  // namespace Pelora::Testing::Direct3D12Validation
