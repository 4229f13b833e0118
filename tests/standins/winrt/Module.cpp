/*
 * Holds the DLL's two exports and the helpers that its classes share. A test gets the script and
 * the record through GetRuntimeStandIn, and the classes reach the same object through Script and
 * Record. DllGetActivationFactory is how the platform's callers get in: it maps a class name to
 * the function that makes its factory.
 */
#include "platform/winrt/Activation.h"
#include "tests/standins/winrt/AdaptiveSource.h"
#include "tests/standins/winrt/DataWriter.h"
#include "tests/standins/winrt/HttpClient.h"
#include "tests/standins/winrt/MediaPlayer.h"
#include "tests/standins/winrt/MediaSource.h"
#include "tests/standins/winrt/PlaybackItem.h"
#include "tests/standins/winrt/Surface.h"

namespace Pelora::Testing::Runtime {

extern "C" __declspec(dllexport) RuntimeStandIn* GetRuntimeStandIn() {
    // Made on the first call and never deleted, so pool threads that still run late in the process
    // can use it.
    static auto* standIn =
        new RuntimeStandIn{.countLiveObjects = LiveObject::Count, .createSurface = CreateSurface};
    return standIn;
}

extern "C" __declspec(dllexport) HRESULT DllGetActivationFactory(HSTRING className,
                                                                 IActivationFactory** factory) {
    const std::pair<std::wstring_view, ComPtr<IActivationFactory> (*)()> classes[] = {
        {ClassName::kAdaptiveMediaSource, CreateAdaptiveSourceFactory},
        {ClassName::kDataWriter, CreateDataWriterFactory},
        {ClassName::kHttpClient, CreateHttpClientFactory},
        {ClassName::kHttpCredentials, CreateHttpCredentialsFactory},
        {ClassName::kHttpMethod, CreateHttpMethodFactory},
        {ClassName::kHttpRequestMessage, CreateHttpRequestFactory},
        {ClassName::kInMemoryStream, CreateInMemoryStreamFactory},
        {ClassName::kMediaPlaybackItem, CreatePlaybackItemFactory},
        {ClassName::kMediaPlayer, CreateMediaPlayerFactory},
        {ClassName::kMediaSource, CreateMediaSourceFactory}};
    for (const auto& [name, create] : classes) {
        // Names must match exactly. A match makes a new factory for each request.
        if (name == HString::View(className)) return Return(create(), factory);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

Synchronized<RuntimeScript>& Script() {
    return GetRuntimeStandIn()->script;
}

Synchronized<RuntimeRecord>& Record() {
    return GetRuntimeStandIn()->record;
}

void ReachStep(RuntimeStep step) {
    // Get copies the function and releases the lock before the call. The function may therefore
    // block or use Script() itself without a deadlock.
    if (const auto onStep = Script().Get(&RuntimeScript::onStep)) onStep(step);
}

void RunOnThreadPool(std::function<void()> work) {
    using Work = std::function<void()>;
    // The pool passes a bare pointer, so the work travels on the heap. The unique_ptr takes it
    // back and frees it, with its captures, after the run.
    const auto run = [](void* context) -> DWORD {
        (*std::unique_ptr<Work>(static_cast<Work*>(context)))();
        return 0;
    };
    // The flag tells the pool that the work may block for long, so that other work is not held up
    // behind it.
    QueueUserWorkItem(run, new Work(std::move(work)), WT_EXECUTELONGFUNCTION);
}

}  // namespace Pelora::Testing::Runtime
