/*
 * Implements the pin and media type enumerators with one template over a small list class. The
 * list supplies Fetch, Free and Version, and the enumerator keeps just a position and the version
 * it started from. Next and Skip both go through Advance and differ only in what they do with an
 * item. Items are fetched on demand, not copied up front.
 */
#include "platform/directshow/Enumerators.h"

#include "platform/directshow/BaseFilter.h"

namespace Pelora {
namespace {

// A list hands out its items one by one, each owned by the caller; null past the last.
class PinList {
public:
    using Interface = IEnumPins;
    using Item = IPin;

    explicit PinList(BaseFilter& filter) : filter_(&filter) {}

    uint32_t Version() const { return filter_->PinListVersion(); }
    static void Free(IPin* pin) { pin->Release(); }

    IPin* Fetch(int position) const {
        std::lock_guard hold(filter_->FilterLock());
        // GetPin lends its pointer; the ComPtr adds the reference that Detach then passes to the
        // caller, before the filter lock is released.
        return ComPtr<IPin>(filter_->GetPin(position)).Detach();
    }

private:
    // Keeps the filter alive for as long as an enumerator exists.
    ComPtr<BaseFilter> filter_;
};

class MediaTypeList {
public:
    using Interface = IEnumMediaTypes;
    using Item = AM_MEDIA_TYPE;

    explicit MediaTypeList(BasePin& pin) : pin_(&pin) {}

    // Constant, so these enumerators never go out of sync.
    uint32_t Version() const { return 0; }
    static void Free(AM_MEDIA_TYPE* type) { MediaType::Adopt(type); }

    AM_MEDIA_TYPE* Fetch(int position) const {
        MediaType type;
        // Any answer other than S_OK ends the list. DetachAllocated may throw, which Advance
        // catches.
        return pin_->GetMediaType(position, type) == S_OK ? type.DetachAllocated() : nullptr;
    }

private:
    ComPtr<BasePin> pin_;
};

template <class List>
class Enumerator final : public ComObject<typename List::Interface> {
public:
    using Interface = List::Interface;
    using Item = List::Item;

    Enumerator(const List& list, int position, uint32_t version)
        : list_(list), position_(position), version_(version) {}

    static HRESULT Create(const List& list, int position, uint32_t version, Interface** out) {
        if (!out) return E_POINTER;
        *out = MakeCom<Enumerator>(list, position, version).Detach();
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP Next(ULONG count, Item** items, ULONG* fetchedCount) override {
        if (!items) return E_POINTER;
        // Without a count the caller could not tell how many of several items it received.
        if (count > 1 && !fetchedCount) return E_INVALIDARG;
        ULONG fetched = 0;
        // Asking for 3 with 2 left stores 2, sets the count to 2 and returns S_FALSE. After an
        // error the stored items are freed again and the count is 0.
        const HRESULT result = Advance(count, [&](Item* item) { items[fetched++] = item; });
        while (FAILED(result) && fetched > 0) List::Free(items[--fetched]);
        if (fetchedCount) *fetchedCount = fetched;
        return result;
    }

    // Fetches and frees each item, which is how it notices the end of the list.
    STDMETHODIMP Skip(ULONG count) override { return Advance(count, List::Free); }

    STDMETHODIMP Reset() override {
        position_ = 0;
        // Adopting the current version is what makes an out-of-sync enumerator usable again.
        version_ = list_.Version();
        return S_OK;
    }

    // The clone inherits the version too, so a copy of an outdated enumerator is just as outdated.
    STDMETHODIMP Clone(Interface** out) override { return Create(list_, position_, version_, out); }

private:
    template <class Taker>
    HRESULT Advance(ULONG count, Taker&& take) {
        if (version_ != list_.Version()) return VFW_E_ENUM_OUT_OF_SYNC;
        return Guard([&] {
            // The position moves only after an item is taken, so a throwing Fetch leaves it on
            // that item.
            for (; count > 0; --count, ++position_) {
                Item* item = list_.Fetch(position_);
                if (!item) return S_FALSE;
                take(item);
            }
            return S_OK;
        });
    }

    const List list_;
    int position_;
    uint32_t version_;
};

}  // namespace

HRESULT CreatePinEnumerator(BaseFilter& filter, IEnumPins** out) noexcept {
    return Enumerator<PinList>::Create(PinList(filter), 0, filter.PinListVersion(), out);
}

HRESULT CreateMediaTypeEnumerator(BasePin& pin, IEnumMediaTypes** out) noexcept {
    return Enumerator<MediaTypeList>::Create(MediaTypeList(pin), 0, 0, out);
}

}  // namespace Pelora
