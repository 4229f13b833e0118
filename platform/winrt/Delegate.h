#pragma once

#include "platform/winrt/RuntimeObject.h"

namespace Pelora::WinRT {

template <class Handler, class Function, class Invoke = decltype(&Handler::Invoke)>
class Delegate;

template <class Handler, class Function, class... Parameters>
class Delegate<Handler, Function, HRESULT (Handler::*)(Parameters...)> final : public AgileObject<Handler> {
public:
    explicit Delegate(Function function) : function_(std::move(function)) {}

    // A failure stays here: an event source would drop the handler, or end the process over it.
    STDMETHODIMP Invoke(Parameters... arguments) override {
        GuardQuietly([&] { function_(arguments...); });
        return S_OK;
    }

private:
    Function function_;
};

// The function runs on the platform's threads, and its arguments are borrowed for the call.
template <class Handler, class Function>
ComPtr<Handler> MakeDelegate(Function function) {
    return As<Handler>(Make<Delegate<Handler, Function>>(std::move(function)));
}

// Keeps a function registered for an event. Removing it does not wait for a call in progress, and
// one that is already on its way may still arrive afterwards.
class Subscription {
public:
    Subscription() = default;

    template <class Holder, class Source, class Handler, class Function>
    Subscription(const Holder& object, HRESULT (Source::*add)(Handler*, EventRegistrationToken*),
                 HRESULT (Source::*remove)(EventRegistrationToken), Function function)
        : remove_(static_cast<Remove>(remove)) {
        const ComPtr<Source> source = As<Source>(object);
        token_ = Get(source, add, MakeDelegate<Handler>(std::move(function)));
        source_ = source.Get();
    }

    Subscription(Subscription&& other) noexcept { Swap(other); }
    Subscription& operator=(Subscription other) noexcept {
        Swap(other);
        return *this;
    }

    ~Subscription() {
        if (source_) (source_.Get()->*remove_)(token_);
    }

private:
    using Remove = HRESULT (IInspectable::*)(EventRegistrationToken);

    void Swap(Subscription& other) noexcept {
        source_.Swap(other.source_);
        std::swap(remove_, other.remove_);
        std::swap(token_, other.token_);
    }

    ComPtr<IInspectable> source_;
    Remove remove_ = nullptr;
    EventRegistrationToken token_{};
};

}  // namespace Pelora::WinRT
