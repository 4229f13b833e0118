#pragma once

#include "platform/MediaTypes.h"

namespace Pelora::Testing {

struct FrameSize {
    UINT32 width = 0;
    UINT32 height = 0;

    bool operator==(const FrameSize&) const = default;
};

// These answer zero for a missing attribute.
inline GUID ReadGuid(IMFAttributes* attributes, REFGUID key) {
    GUID value{};
    return SUCCEEDED(attributes->GetGUID(key, &value)) ? value : GUID{};
}

// The width is the upper half of the packed value: 0x0000078000000438 gives 1920 by 1080.
inline FrameSize ReadFrameSize(IMFMediaType* type) {
    UINT64 packed = 0;
    type->GetUINT64(MF_MT_FRAME_SIZE, &packed);
    return {static_cast<UINT32>(packed >> 32), static_cast<UINT32>(packed)};
}

inline bool IsVideo(IMFMediaType* type) {
    return ReadGuid(type, MF_MT_MAJOR_TYPE) == MFMediaType_Video;
}

inline bool IsAudio(IMFMediaType* type) {
    return ReadGuid(type, MF_MT_MAJOR_TYPE) == MFMediaType_Audio;
}

inline bool IsPlainAudio(IMFMediaType* type) {
    const GUID subtype = ReadGuid(type, MF_MT_SUBTYPE);
    return subtype == MFAudioFormat_PCM || subtype == MFAudioFormat_Float;
}

// Throws HResultError, as does all of the stand-in below its COM methods.
inline ComPtr<IMFMediaType> CopyType(IMFMediaType* type) {
    ComPtr<IMFMediaType> copy;
    ThrowIfFailed(CopyMediaType(type, copy));
    return copy;
}

}  // namespace Pelora::Testing
