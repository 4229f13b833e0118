#pragma once

#include "platform/Com.h"

#include <cstdint>

namespace Quen::Mp4 {

struct IDemuxFilter : IUnknown {
    // How many tracks of the file got no output pin.
    virtual HRESULT STDMETHODCALLTYPE GetSkippedTrackCount(int32_t* count) = 0;
};

struct IDemuxOutputPin : IUnknown {
    // The media time and the AM_SAMPLE flags of every sample, in two arrays that the caller frees with
    // CoTaskMemFree. The reserved arguments must be null.
    virtual HRESULT STDMETHODCALLTYPE GetPresentationTimes(uint32_t* count, int64_t** timesHns,
                                                           void* firstReserved, uint32_t** flags,
                                                           void* secondReserved) = 0;
};

}  // namespace Quen::Mp4

__CRT_UUID_DECL(Quen::Mp4::IDemuxFilter, 0xF05F893D, 0x02D7, 0x4256, 0x8E, 0xFA, 0x2A, 0xCC, 0x26, 0x35, 0x25,
                0x66)
__CRT_UUID_DECL(Quen::Mp4::IDemuxOutputPin, 0x1B2E20A1, 0x8C41, 0x4313, 0xBA, 0x18, 0x0A, 0x3D, 0xA4, 0x84,
                0xF2, 0xEC)
