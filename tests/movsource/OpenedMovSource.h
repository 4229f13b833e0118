/*
 * Turns the handler's asynchronous opening of a file into a blocking call. The constructor starts
 * the platform, activates the handler, begins the creation and waits until the callback has
 * delivered its result, which then yields the source. A failure is not thrown but kept in result,
 * so a caller checks that before it uses the source through the arrow operator.
 */
#pragma once

#include "PeloraVideoDesktop/movsource/MovByteStreamHandlerActivator.h"
#include "platform/Event.h"
#include "tests/support/Files.h"

namespace Pelora::Testing {

// A media source from the handler that is linked into this program, shut down with this object.
class OpenedMovSource {
public:
    explicit OpenedMovSource(const std::string& path) : OpenedMovSource(ToWindowsPath(path)) {}

    explicit OpenedMovSource(const std::wstring& url, IPropertyStore* properties = nullptr,
                             DWORD flags = MF_RESOLUTION_MEDIASOURCE) {
        MFStartup(MF_VERSION);
        result = Open(url, properties, flags);
    }

    ~OpenedMovSource() {
        if (source) source->Shutdown();
    }

    IMFMediaSource* operator->() const { return source.Get(); }

    HRESULT result;
    MF_OBJECT_TYPE objectType = MF_OBJECT_INVALID;
    ComPtr<IMFMediaSource> source;

private:
    struct Completion final : ComObject<IMFAsyncCallback> {
        // E_NOTIMPL tells the platform to use its default way of calling back.
        STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
        STDMETHODIMP Invoke(IMFAsyncResult* given) override {
            // Stored before the event is set, because Open takes the result as soon as its wait
            // returns.
            result = given;
            done.Set();
            return S_OK;
        }

        ComPtr<IMFAsyncResult> result;
        Event done{Event::Reset::Manual};
    };

    HRESULT Open(const std::wstring& url, IPropertyStore* properties, DWORD flags) {
        const auto activator = MakeCom<Quen::MediaSources::MovByteStreamHandlerActivator>();
        const auto completion = MakeCom<Completion>();
        if (!activator || !completion) return E_OUTOFMEMORY;
        ComPtr<IMFByteStreamHandler> handler;
        ComPtr<IUnknown> object;
        RETURN_IF_FAILED(activator->ActivateObject(IID_PPV_ARGS(&handler)));
        RETURN_IF_FAILED(handler->BeginCreateObject(nullptr, url.c_str(), flags, properties, nullptr,
                                                    completion.Get(), nullptr));
        completion->done.Wait();
        const ComPtr<IMFAsyncResult> outcome = std::move(completion->result);
        // The creation's own status comes from here; BeginCreateObject reports merely whether the
        // work could be started.
        const HRESULT status = handler->EndCreateObject(outcome.Get(), &objectType, &object);
        source = QueryAs<IMFMediaSource>(object);
        return status;
    }
};

}  // namespace Pelora::Testing
