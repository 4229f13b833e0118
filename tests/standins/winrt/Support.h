/*
 * Supplies the common parts of the runtime classes: access to the script and record, asynchronous
 * operations, events, fixed lists, boxed values and factories. StartAsync moves blocking work to
 * the thread pool and reports its outcome through the operation it returned. EventSource lets
 * callers add and remove handlers on one thread while another raises the event.
 */
#pragma once

// What the classes inside the stand-in's DLL share.

#include "platform/winrt/Async.h"
#include "tests/standins/mediaengine/Misuse.h"
#include "tests/standins/winrt/RuntimeStandIn.h"
#include "tests/support/ComIdentity.h"

#include <map>

namespace Pelora::Testing::Runtime {

using namespace Pelora::WinRT;

// The locks behind these two are not recursive: an action passed to With must not use the same
// object again.
Synchronized<RuntimeScript>& Script();
Synchronized<RuntimeRecord>& Record();

void ReachStep(RuntimeStep step);
void RunOnThreadPool(std::function<void()> work);

// The body of a setter.
template <class Value, class Field>
HRESULT Store(Value value, Field& field) {
    field = value;
    return S_OK;
}

// Runs blocking work on a pool thread. Cancelling ends the operation at once and abandons the work.
template <class Operation, class Work>
HRESULT StartAsync(Operation** out, Work work) {
    // The queued work shares ownership, so the operation outlives a caller that releases it early.
    const auto operation = Make<AsyncOperation<Operation>>();
    // The optional lets the work be destroyed before the lambda is. RunOnThreadPool takes a
    // std::function, so the work must be copyable.
    RunOnThreadPool([operation, work = std::optional(std::move(work))]() mutable {
        // Runs on the thread that cancels, or right here if that has already happened. The caller
        // therefore need not wait until the blocking work notices the stop token.
        const std::stop_callback onCancel(operation->Cancellation(), [&] { operation->Fail(kCancelled); });
        typename AsyncTraits<Operation>::Result result;
        // An exception must not escape into the thread pool, so a failure becomes the code given
        // to Fail.
        const HRESULT outcome = Guard([&] {
            result = (*work)(operation->Cancellation());
            return S_OK;
        });
        // Frees what the work captured before the operation ends, so that whoever waits for the
        // end finds those references gone.
        work.reset();
        SUCCEEDED(outcome) ? operation->Succeed(std::move(result)) : operation->Fail(outcome);
    });
    return Return(operation, out);
}

template <class Handler>
class EventSource {
public:
    explicit EventSource(std::optional<RuntimeStep> step = {}) : step_(step) {}

    HRESULT Add(Handler* handler, EventRegistrationToken* token) {
        // Raise calls handlers directly from the platform's threads, without marshalling, so they
        // have to be agile.
        RequireProperUse(QueryAs<Handler>(handler) && QueryAs<IAgileObject>(handler),
                         "a handler is not an agile delegate");
        RequireProperUse(FindIdentityFaults(handler, ListPluginInterfaces()).empty(),
                         "a handler breaks the rules of COM identity");
        // One counter serves all events with the same Handler type. If the audio event gave out 1
        // and the video event 2, removing 1 from the video event finds nothing and the misuse
        // shows. Counting starts at 1, so 0 is never a valid token.
        static std::atomic<int64_t> lastToken = 0;
        token->value = ++lastToken;
        handlers_.With([&](Handlers& handlers) { handlers[token->value] = handler; });
        return S_OK;
    }

    HRESULT Remove(EventRegistrationToken token) {
        const bool wasKnown = handlers_.With([&](Handlers& handlers) { return handlers.erase(token.value); });
        RequireProperUse(wasKnown, "a token of another event was removed");
        return S_OK;
    }

    template <class... Arguments>
    void Raise(Arguments... arguments) {
        // The copy holds a reference to each handler and frees the lock, so a handler may add or
        // remove handlers during the call. One removed after this point is still called this time,
        // and one added waits for the next event. Calls follow the order of the tokens.
        const Handlers chosen = handlers_.With([](Handlers& handlers) { return handlers; });
        if (step_) ReachStep(*step_);
        for (const auto& [token, handler] : chosen) handler->Invoke(arguments...);
    }

private:
    using Handlers = std::map<int64_t, ComPtr<Handler>>;

    const std::optional<RuntimeStep> step_;
    Synchronized<Handlers> handlers_;
};

// Declares the two methods of an event.
#define STAND_IN_EVENT(name, Handler, source)                                           \
    STDMETHODIMP add_##name(Handler* handler, EventRegistrationToken* token) override { \
        return (source).Add(handler, token);                                            \
    }                                                                                   \
    STDMETHODIMP remove_##name(EventRegistrationToken token) override {                 \
        return (source).Remove(token);                                                  \
    }

// An IVectorView or IVector that never changes.
template <class List, class Raw, class... Others>
class FixedList : public RuntimeObject<List, Others...> {
public:
    explicit FixedList(std::vector<Owned<Raw>> elements) : elements_(std::move(elements)) {}

    STDMETHODIMP GetAt(UINT32 index, Raw* element) override {
        // With two elements, index 2 already gives E_BOUNDS.
        return index < elements_.size() ? Return(elements_[index], element) : E_BOUNDS;
    }
    STDMETHODIMP get_Size(UINT32* size) override { return Return(elements_.size(), size); }

protected:
    // Being const, the elements can be read from several threads without a lock.
    const std::vector<Owned<Raw>> elements_;
};

template <class Value>
class Boxed final : public RuntimeObject<IReference<Value>> {
public:
    explicit Boxed(Value value) : value_(value) {}
    STDMETHODIMP get_Value(Value* value) override { return Return(value_, value); }

private:
    const Value value_;
};

template <class Value>
HRESULT ReturnBoxed(const std::optional<Value>& value, IReference<Value>** out) {
    // An empty optional becomes a null reference, the Windows Runtime's way to say that there is
    // no value.
    return Return(value ? Make<Boxed<Value>>(*value) : nullptr, out);
}

// The factory of a class that has static methods or constructors with arguments.
template <class Interface>
class StaticsFactory : public RuntimeObject<IActivationFactory, Interface> {
public:
    STDMETHODIMP ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
};

template <class Object>
class DefaultFactory final : public RuntimeObject<IActivationFactory> {
public:
    STDMETHODIMP ActivateInstance(IInspectable** instance) override {
        // An object may have several interfaces that derive from IInspectable, which makes a plain
        // cast ambiguous. Asking its IUnknown avoids that.
        return Return(As<IInspectable>(Make<Object>()->AsUnknown()), instance);
    }
};

}  // namespace Pelora::Testing::Runtime
