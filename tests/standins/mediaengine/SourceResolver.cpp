/*
 * Turns a URL into a media source, through handlers registered by the code under test or through
 * the system's resolver. A hook puts RegisterHandler in place of the platform's registration
 * function, and the registrations collect in a list behind a mutex. ResolveWithLocalHandlers asks
 * the matching ones in turn, with Creation receiving each asynchronous result. It answers null
 * when none delivers, while ResolveWithSystemHandlers throws on failure.
 */
#include "tests/standins/mediaengine/SourceResolver.h"

#include "platform/Immortal.h"
#include "tests/standins/mediaengine/Misuse.h"
#include "tests/support/ComIdentity.h"
#include "tests/support/Hooks.h"
#include "tests/support/Shell.h"
#include "tests/support/Wait.h"

#include <shlwapi.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace Pelora::Testing {
namespace {

struct Registration {
    std::wstring extension;
    ComPtr<IMFActivate> activator;
};

struct Registry {
    std::mutex mutex;
    std::vector<Registration> newestFirst;
};

Immortal<Registry> registry;

HRESULT RegisterHandler(const wchar_t* extension, const wchar_t* mimeType, IMFActivate* activator) {
    RequireProperUse(activator && (extension || mimeType), "a handler was registered for nothing");
    std::lock_guard hold(registry->mutex);
    // Inserted at the front, so a later registration for the same extension is asked first. The
    // MIME type is not kept, and matching goes by extension alone.
    registry->newestFirst.insert(registry->newestFirst.begin(), {extension ? extension : L"", activator});
    return S_OK;
}

// Returns a copy, so that handlers are called without the mutex and could register others
// meanwhile.
std::vector<Registration> ListRegistrations() {
    std::lock_guard hold(registry->mutex);
    return registry->newestFirst;
}

// Ends the creation inside the callback, as the platform does.
class Creation final : public ComObject<IMFAsyncCallback> {
public:
    explicit Creation(ComPtr<IMFByteStreamHandler> handler) : handler_(std::move(handler)) {}

    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(IMFAsyncResult* result) override {
        // Invoke clears handler_ at its end, so an empty one means that the creation was already
        // completed.
        RequireProperUse(handler_ != nullptr, "a handler completed one creation twice");
        MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
        ComPtr<IUnknown> object;
        if (SUCCEEDED(handler_->EndCreateObject(result, &type, &object))) {
            ReportIdentity("media source", object.Get());
            source_ = QueryAs<IMFMediaSource>(object);
            RequireProperUse(source_ && type == MF_OBJECT_MEDIASOURCE, "a handler made no media source");
        }
        // The references are dropped and source_ is written before isDone_ is set, because the
        // waiting thread may go on from that moment. After a failed creation source_ stays null,
        // and Await returns that.
        object.Reset();
        handler_.Reset();
        isDone_ = true;
        return S_OK;
    }

    // Good for one call, as it moves the source out. A handler that never calls back ends the
    // program here.
    ComPtr<IMFMediaSource> Await() {
        RequireProperUse(WaitUntil([&] { return isDone_.load(); }), "a handler never completed a creation");
        return std::move(source_);
    }

private:
    ComPtr<IMFByteStreamHandler> handler_;
    ComPtr<IMFMediaSource> source_;
    std::atomic<bool> isDone_ = false;
};

ComPtr<IMFMediaSource> AskHandler(IMFActivate* activator, const std::wstring& url,
                                  IPropertyStore* configuration) {
    // The scheme handler opens the file first, and keeps it open while the handler works.
    ComPtr<IMFByteStream> stream;
    if (FAILED(MFCreateFile(MF_ACCESSMODE_READ, MF_OPENMODE_FAIL_IF_NOT_EXIST, MF_FILEFLAGS_NONE,
                            url.c_str() + (url.starts_with(L"file:///") ? 8 : 0), &stream)))
        return nullptr;
    ComPtr<IMFByteStreamHandler> handler;
    ReportIdentity("byte-stream handler activator", activator);
    if (FAILED(activator->ActivateObject(IID_PPV_ARGS(&handler)))) return nullptr;
    ReportIdentity("byte-stream handler", handler.Get());
    const auto creation = MakeCom<Creation>(handler);
    ComPtr<IUnknown> cancelCookie;
    const HRESULT result =
        handler->BeginCreateObject(stream.Get(), url.c_str(), MF_RESOLUTION_MEDIASOURCE | MF_RESOLUTION_READ,
                                   configuration, &cancelCookie, creation.Get(), nullptr);
    // When the beginning fails there is no completion to wait for.
    return SUCCEEDED(result) ? creation->Await() : nullptr;
}

// Wine's source hangs, one time in a few, when its demultiplexer gives up on a file.
bool IsDamagedFile(const std::wstring& url) {
    // Only existing files given by a path on Z: are examined; other URLs go straight to the
    // resolver. Wine maps that drive to the Linux root by default, so "Z:\tmp\a.mp4" is passed to
    // ffprobe as "/tmp/a.mp4".
    if (!url.starts_with(L"Z:") || !PathFileExistsW(url.c_str())) return false;
    const std::u8string path = std::filesystem::path(url.substr(2)).generic_u8string();
    return RunShell("ffprobe -v quiet " + Quote({path.begin(), path.end()})) != 0;
}

}  // namespace

void InterceptByteStreamHandlers(HMODULE module) {
    HookImport(module, "MFRegisterLocalByteStreamHandler", &RegisterHandler);
}

ComPtr<IMFMediaSource> ResolveWithLocalHandlers(const std::wstring& url, IPropertyStore* configuration) {
    for (const Registration& registration : ListRegistrations()) {
        // The comparison ignores case, so ".MP4" finds a handler registered for ".mp4".
        if (_wcsicmp(PathFindExtensionW(url.c_str()), registration.extension.c_str()) != 0) continue;
        if (auto source = AskHandler(registration.activator.Get(), url, configuration)) return source;
    }
    return nullptr;
}

ComPtr<IMFMediaSource> ResolveWithSystemHandlers(const std::wstring& url) {
    // Checked before the mutex is taken, so that a running ffprobe does not hold up other
    // resolutions.
    if (IsDamagedFile(url)) throw HResultError{MF_E_UNSUPPORTED_BYTESTREAM_TYPE};
    // Wine's resolver blocks work-queue threads on further work items, and starves when run side by side.
    static std::mutex oneAtATime;
    // Held until the source has been created, which keeps the resolver's whole synchronous work to
    // one thread at a time.
    std::lock_guard hold(oneAtATime);
    ComPtr<IMFSourceResolver> resolver;
    ThrowIfFailed(MFCreateSourceResolver(&resolver));
    MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
    ComPtr<IUnknown> object;
    constexpr DWORD kFlags =
        MF_RESOLUTION_MEDIASOURCE | MF_RESOLUTION_CONTENT_DOES_NOT_HAVE_TO_MATCH_EXTENSION_OR_MIME_TYPE;
    ThrowIfFailed(resolver->CreateObjectFromURL(url.c_str(), kFlags, nullptr, &type, &object));
    return QueryAs<IMFMediaSource>(object);
}

}  // namespace Pelora::Testing
