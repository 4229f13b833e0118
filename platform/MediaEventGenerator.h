/*
 * Passes event calls on to a Media Foundation event queue that the derived object creates first
 * and shuts down last. Calls and shutdown may come from different threads, so each takes its own
 * reference to the queue under the lock and uses it after unlocking.
 */
#pragma once

#include "platform/MediaFoundation.h"

#include <mutex>

namespace Pelora {

// The base of a COM object whose interfaces include IMFMediaEventGenerator or one derived from it. It
// answers MF_E_SHUTDOWN while it has no queue, and calls nothing under its own lock.
template <class... Interfaces>
class MediaEventGenerator : public ComObject<Interfaces...> {
public:
    STDMETHODIMP GetEvent(DWORD flags, IMFMediaEvent** event) override {
        return CallQueue(&IMFMediaEventQueue::GetEvent, flags, event);
    }

    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override {
        return CallQueue(&IMFMediaEventQueue::BeginGetEvent, callback, state);
    }

    STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override {
        return CallQueue(&IMFMediaEventQueue::EndGetEvent, result, event);
    }

    STDMETHODIMP QueueEvent(MediaEventType type, REFGUID extendedType, HRESULT status,
                            const PROPVARIANT* value) override {
        return CallQueue(&IMFMediaEventQueue::QueueEventParamVar, type, extendedType, status, value);
    }

protected:
    // Before the object is handed to anybody.
    HRESULT CreateEventQueue() { return MFCreateEventQueue(&queue_); }

    void ShutDownEventQueue() {
        std::unique_lock hold(queueLock_);
        // This move is a construction, which empties queue_, so later calls find no queue and a
        // second shutdown does nothing. Assigning by move could leave the reference behind.
        const ComPtr<IMFMediaEventQueue> queue = std::move(queue_);
        hold.unlock();
        if (queue) queue->Shutdown();
    }

    HRESULT Announce(MediaEventType type, HRESULT status = S_OK, const PROPVARIANT* value = nullptr) {
        // Goes through the virtual QueueEvent, so an override in a derived class sees these events
        // too.
        return QueueEvent(type, GUID_NULL, status, value);
    }

    HRESULT AnnounceObject(MediaEventType type, IUnknown* object) {
        return CallQueue(&IMFMediaEventQueue::QueueEventParamUnk, type, GUID_NULL, S_OK, object);
    }

    HRESULT Announce(IMFMediaEvent* event) { return CallQueue(&IMFMediaEventQueue::QueueEvent, event); }

    void* FindInterface(REFIID id) override {
        // The base compares the listed interfaces alone, so a class that lists a derived one would
        // otherwise deny this one.
        if (id == __uuidof(IMFMediaEventGenerator)) return static_cast<IMFMediaEventGenerator*>(this);
        return ComObject<Interfaces...>::FindInterface(id);
    }

private:
    template <class Method, class... Arguments>
    HRESULT CallQueue(Method method, const Arguments&... arguments) {
        std::unique_lock hold(queueLock_);
        const ComPtr<IMFMediaEventQueue> queue = queue_;
        // GetEvent may block until an event arrives. Holding the lock meanwhile would stop the
        // QueueEvent or shutdown that could wake it.
        hold.unlock();
        return queue ? (queue.Get()->*method)(arguments...) : MF_E_SHUTDOWN;
    }

    std::mutex queueLock_;
    ComPtr<IMFMediaEventQueue> queue_;
};

}  // namespace Pelora
