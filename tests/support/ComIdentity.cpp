/*
 * Checks COM objects against the identity rules by querying them through each interface that they
 * answer. FindIdentityFaults first collects the object's own answers, then repeats the questions
 * from each answer and compares. ReportIdentity runs that check with the plugin interface list,
 * adds the module behind the object and queues the result under a lock, until TakeIdentityReports
 * empties the queue.
 */
#include "tests/support/ComIdentity.h"

#include "platform/MediaFoundation.h"
#include "platform/TimedText.h"
#include "platform/directshow/DirectShow.h"
#include "platform/winrt/MediaCore.h"
#include "platform/winrt/Streams.h"
#include "platform/winrt/WeakReference.h"

#include <mfmediaengine.h>

#include <mutex>

namespace Pelora::Testing {
namespace {

// The plugins' own interfaces, by the ids that they publish.
constexpr IID kPlayerOptions = {0x45464784, 0xc678, 0x49dd, {0x85, 0xea, 0xc6, 0xba, 0x6a, 0x3b, 0x0b, 0x77}};
constexpr IID kDemuxFilter = {0xf05f893d, 0x02d7, 0x4256, {0x8e, 0xfa, 0x2a, 0xcc, 0x26, 0x35, 0x25, 0x66}};
constexpr IID kDemuxOutputPin = {
    0x1b2e20a1, 0x8c41, 0x4313, {0xba, 0x18, 0x0a, 0x3d, 0xa4, 0x84, 0xf2, 0xec}};
constexpr IID kStripStereoTransform = {
    0xc3d2e5d6, 0x52df, 0x448b, {0xae, 0xf4, 0xd3, 0x92, 0xb6, 0x08, 0xc6, 0x36}};

// A value that no interface pointer has, to see whether a refusal writes its result.
void* const kUntouched = reinterpret_cast<void*>(uintptr_t{0x1});

std::string NameOf(REFIID id) {
    // A GUID in braces takes 38 characters and a terminator, which fits in 40. The text is plain
    // ASCII, so narrowing it character by character loses nothing.
    wchar_t text[40] = {};
    StringFromGUID2(id, text, 40);
    return {text, text + wcslen(text)};
}

// Null when the object refuses the interface; a refusal that leaves a result is a fault too.
ComPtr<IUnknown> Ask(IUnknown* object, REFIID id, const std::string& from, std::vector<std::string>& faults) {
    // Starting from a value that is neither null nor a real pointer separates the cases: a refusal
    // that leaves 0x1 here did not clear its result, and a success that leaves it gave no pointer.
    void* result = kUntouched;
    const HRESULT outcome = object->QueryInterface(id, &result);
    ComPtr<IUnknown> answer;
    if (SUCCEEDED(outcome) && result && result != kUntouched) {
        // QueryInterface has already added a reference for the caller; Attach takes that one over
        // without adding another.
        answer.Attach(static_cast<IUnknown*>(result));
    } else if (SUCCEEDED(outcome)) {
        faults.push_back("from " + from + ", " + NameOf(id) + " succeeded without a pointer");
    } else if (result) {
        faults.push_back("from " + from + ", refusing " + NameOf(id) + " left its result");
    }
    return answer;
}

// What a runtime object says that it implements.
std::vector<IID> ListClaimedInterfaces(IUnknown* object) {
    const auto inspectable = QueryAs<IInspectable>(object);
    ULONG count = 0;
    IID* claimed = nullptr;
    if (!inspectable || FAILED(inspectable->GetIids(&count, &claimed))) return {};
    // GetIids hands the array to its caller to free. The returned vector is copied from it before
    // owner is destroyed.
    const TaskMemory<IID> owner(claimed);
    return {claimed, claimed + count};
}

}  // namespace

std::vector<std::string> FindIdentityFaults(IUnknown* object, std::span<const IID> interfaces) {
    std::vector<std::string> faults;
    // This pointer is the reference for the comparisons below, since COM requires the same
    // IUnknown pointer from whichever interface is asked. Without it nothing can be compared, so
    // the check ends early.
    const ComPtr<IUnknown> identity = Ask(object, IID_IUnknown, "the object", faults);
    if (!identity) {
        faults.push_back("the object refuses IUnknown");
        return faults;
    }
    const std::vector<IID> claimed = ListClaimedInterfaces(object);
    std::vector<IID> ids(interfaces.begin(), interfaces.end());
    ids.insert(ids.end(), claimed.begin(), claimed.end());
    // Holding the answers together keeps their pointers alive during the pairwise pass. Refused
    // interfaces stay in the list with a null pointer, because their refusal must be consistent
    // too. An id that is both listed and claimed appears twice, which repeats its checks and
    // possibly its faults.
    std::vector<std::pair<IID, ComPtr<IUnknown>>> answers;
    for (const IID& id : ids) answers.emplace_back(id, Ask(object, id, "the object", faults));
    for (const IID& id : claimed) {
        if (!Ask(object, id, "the object", faults))
            faults.push_back("the object claims " + NameOf(id) + " but refuses it");
    }

    // If the object answers A and B but refuses C, then A is asked for A, B and C and must answer
    // the first two and refuse the third; B is asked the same. This covers reflexive, symmetric
    // and transitive queries.
    for (const auto& [fromId, from] : answers) {
        if (!from) continue;
        const std::string name = NameOf(fromId);
        const ComPtr<IUnknown> unknown = Ask(from.Get(), IID_IUnknown, name, faults);
        // A null answer differs from identity as well, so an interface that refuses IUnknown is
        // reported here.
        if (unknown != identity) faults.push_back("from " + name + ", IUnknown is another object's");
        for (const auto& [toId, to] : answers) {
            const bool isAnswered = Ask(from.Get(), toId, name, faults) != nullptr;
            if (isAnswered != (to != nullptr)) {
                faults.push_back("from " + name + ", " + NameOf(toId) +
                                 (isAnswered ? " is answered, though the object refuses it"
                                             : " is refused, though the object answers it"));
            }
        }
    }
    return faults;
}

std::span<const IID> ListPluginInterfaces() {
    // Static, because the returned span only points at the array.
    static const IID interfaces[] = {
        // Media Foundation
        __uuidof(IMFTransform), __uuidof(IMFMediaEngineNotify), __uuidof(IMFTimedTextNotify),
        __uuidof(IMFMediaSource), __uuidof(IMFMediaEventGenerator), __uuidof(IMFMediaStream),
        __uuidof(IMFGetService), __uuidof(IMFByteStreamHandler), __uuidof(IMFActivate),
        __uuidof(IMFAttributes), __uuidof(IMFShutdown), __uuidof(IMFRateControl), __uuidof(IMFRateSupport),
        __uuidof(IMFQualityAdvise), __uuidof(IMFSeekInfo), __uuidof(IMFAsyncCallback),
        __uuidof(IMFPresentationDescriptor), __uuidof(IMFStreamDescriptor), __uuidof(IMFMediaTypeHandler),
        // DirectShow
        IID_IBaseFilter, IID_IMediaFilter, IID_IPersist, IID_IPin, IID_IMemInputPin, IID_IMediaSeeking,
        IID_IMediaPosition, IID_IAsyncReader, IID_IMemAllocator, IID_IMediaSample, IID_IQualityControl,
        IID_IAMFilterMiscFlags, IID_IFileSourceFilter, IID_IAMStreamSelect, IID_IEnumPins,
        IID_IEnumMediaTypes,
        // COM and the Windows Runtime
        __uuidof(IInspectable), __uuidof(IAgileObject), __uuidof(IMarshal), __uuidof(IWeakReferenceSource),
        __uuidof(IMediaExtension), __uuidof(IClosable), __uuidof(IInputStream), __uuidof(IOutputStream),
        __uuidof(IRandomAccessStream), __uuidof(IContentTypeProvider), __uuidof(IAsyncInfo),
        // the plugins' own
        kPlayerOptions, kDemuxFilter, kDemuxOutputPin, kStripStereoTransform};
    return interfaces;
}

namespace {

std::mutex reportsLock;
std::vector<IdentityReport> reports;

// The module of the object's first method table.
std::wstring FindModuleName(IUnknown* object) {
    // An object begins with the pointer to its method table, and that table lies in the module
    // that defines the class. The lookup adds no reference to the module, so there is nothing to
    // free.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       *reinterpret_cast<LPCWSTR*>(object), &module);
    wchar_t path[MAX_PATH] = {};
    if (module) GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring_view name(path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // text. An address in no module thus yields an empty name.
    return std::wstring(name.substr(name.find_last_of(L"\\/") + 1));
}

}  // namespace

void ReportIdentity(std::string what, IUnknown* object) {
    // Built before the lock is taken, because the check runs the object's own code, which might be
    // slow or report an object itself.
    IdentityReport report{std::move(what), FindModuleName(object),
                          FindIdentityFaults(object, ListPluginInterfaces())};
    std::lock_guard hold(reportsLock);
    reports.push_back(std::move(report));
}

std::vector<IdentityReport> TakeIdentityReports() {
    std::lock_guard hold(reportsLock);
    // Leaves an empty list behind, so a report is taken once.
    return std::exchange(reports, {});
}

}  // namespace Pelora::Testing
