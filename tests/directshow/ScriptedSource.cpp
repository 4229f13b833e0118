/*
 * Builds video types and plays a one-pin source whose samples come from the test rather than from
 * a streaming thread of its own. The pin offers its types in the order given, and its allocator
 * settings bound what Push can send. Push takes a buffer from the pin, fills it from the script
 * and delivers it on the caller's thread. The seeking methods know media time alone and report the
 * duration the test has set.
 */
#include "tests/directshow/ScriptedSource.h"

#include <algorithm>

namespace Pelora::Testing {

MediaType MakeVideoType(const GUID& subtype, int width, int height, int bitCount,
                        std::optional<SIZE> pictureShape) {
    MediaType type(MEDIATYPE_Video, subtype);
    // Both header types name these fields alike, so one generic lambda fills either. 400'000 units
    // of 100 ns are 40 ms a frame. The bitmap fields not listed become zero.
    const auto fill = [&](auto& header) {
        header.AvgTimePerFrame = 400'000;
        header.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bitCount)};
    };
    if (pictureShape) {
        auto& header = type.AllocateFormat<VIDEOINFOHEADER2>(FORMAT_VideoInfo2);
        fill(header);
        header.dwPictAspectRatioX = pictureShape->cx;
        header.dwPictAspectRatioY = pictureShape->cy;
    } else {
        fill(type.AllocateFormat<VIDEOINFOHEADER>(FORMAT_VideoInfo));
    }
    return type;
}

HRESULT ScriptedSource::Pin::Notify(IBaseFilter*, Quality quality) {
    reportedLateHns = quality.Late;
    return S_OK;
}

HRESULT ScriptedSource::Pin::GetMediaType(int position, MediaType& type) {
    // This is a success code, so a caller has to compare against it; SUCCEEDED does not tell the
    // end of the list.
    if (position >= std::ssize(offers_)) return VFW_S_NO_MORE_ITEMS;
    type = offers_[position];
    return S_OK;
}

HRESULT ScriptedSource::Pin::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    *capabilities = AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;
    return S_OK;
}

HRESULT ScriptedSource::Pin::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD offered = 0;
    GetCapabilities(&offered);
    // Asked for duration and absolute seeking, it leaves the duration bit and returns S_FALSE;
    // asked for absolute seeking alone, it leaves 0 and returns E_FAIL.
    const DWORD asked = std::exchange(*capabilities, *capabilities & offered);
    if (*capabilities == asked) return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT ScriptedSource::Pin::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT ScriptedSource::Pin::QueryPreferredFormat(GUID* format) {
    return GetTimeFormat(format);
}

HRESULT ScriptedSource::Pin::GetTimeFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT ScriptedSource::Pin::IsUsingTimeFormat(const GUID* format) {
    return IsFormatSupported(format);
}

HRESULT ScriptedSource::Pin::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT ScriptedSource::Pin::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    *duration = durationHns;
    // Tests the copy, not the atomic, so value and result agree even if the test sets the duration
    // meanwhile.
    return *duration > 0 ? S_OK : E_FAIL;
}

HRESULT ScriptedSource::Pin::GetStopPosition(LONGLONG* stopHns) {
    return GetDuration(stopHns);
}

HRESULT ScriptedSource::Pin::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

HRESULT ScriptedSource::Pin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) {
    properties.cBuffers = 2;
    properties.cbBuffer = 64 * 1024;
    ALLOCATOR_PROPERTIES granted = {};
    return allocator->SetProperties(&properties, &granted);
}

HRESULT ScriptedSource::Push(const ScriptedSample& script) {
    ComPtr<IMediaSample> sample;
    RETURN_IF_FAILED(pin_.GetDeliveryBuffer(sample));
    // The limit is the buffer actually granted, and it must be checked before the copy below
    // writes into it.
    if (std::ssize(script.data) > sample->GetSize()) return VFW_E_BUFFER_OVERFLOW;
    BYTE* buffer = nullptr;
    RETURN_IF_FAILED(sample->GetPointer(&buffer));
    std::ranges::copy(script.data, buffer);
    sample->SetActualDataLength(static_cast<LONG>(script.data.size()));
    if (script.startHns) {
        REFERENCE_TIME start = *script.startHns, stop = start + script.durationHns;
        sample->SetTime(&start, &stop);
    }
    sample->SetPreroll(script.isPreroll);
    // SetMediaType wants a mutable type and the script is const, hence the copy.
    if (std::optional<MediaType> type = script.newType) sample->SetMediaType(&*type);
    return pin_.Deliver(sample.Get());
}

}  // namespace Pelora::Testing
