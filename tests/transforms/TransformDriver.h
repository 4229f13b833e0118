#pragma once

// The pipeline's part towards one transform. What a test does not examine throws when it fails.

#include "platform/MediaTypes.h"
#include "tests/support/Files.h"

namespace Pelora::Testing {

ComPtr<IMFMediaType> MakeType(const GUID& majorType, const GUID& subtype, NumberAttributes numbers = {});
// Complete and consistent, before the changes are made.
ComPtr<IMFMediaType> MakeAudioType(const GUID& subtype, UINT32 bits, UINT32 channelCount,
                                   NumberAttributes changes = {});
ComPtr<IMFMediaType> MakeOpusType(uint8_t channelCount);
bool HaveSameAttributes(IMFAttributes* first, IMFAttributes* second);

using TypeList = HRESULT (IMFTransform::*)(DWORD, DWORD, IMFMediaType**);
std::vector<GUID> ListSubtypes(IMFTransform* transform, TypeList list);
ComPtr<IMFMediaType> GetOfferedOutputType(IMFTransform* transform);
// Sets the input type and, unless that has brought one, the first output type on offer.
void Connect(IMFTransform* transform, const ComPtr<IMFMediaType>& inputType);
void Send(IMFTransform* transform, MFT_MESSAGE_TYPE message);

ComPtr<IMFSample> MakeSample(const Bytes& data, std::optional<int64_t> timeHns = {}, int64_t durationHns = 0);

struct TransformOutput {
    HRESULT result;
    DWORD status;
    ComPtr<IMFSample> sample;
    Bytes data;
    std::optional<int64_t> timeHns;
    int64_t durationHns;
};

// With a capacity the caller supplies the sample, filled with bytes that are not 0.
TransformOutput Pull(IMFTransform* transform, std::optional<DWORD> capacity = {}, DWORD flags = 0);
TransformOutput Process(IMFTransform* transform, const ComPtr<IMFSample>& input,
                        std::optional<DWORD> capacity = {});

}  // namespace Pelora::Testing
