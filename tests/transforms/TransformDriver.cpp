/*
 * Builds media types and samples and drives an IMFTransform with them, on stream 0 throughout.
 * Connect settles the types, after which Process feeds a sample and pulls the answer. The result
 * of ProcessOutput is returned in TransformOutput instead of thrown, so tests can examine refusals
 * as well as data.
 */
#include "tests/transforms/TransformDriver.h"

#include <algorithm>

namespace Pelora::Testing {

ComPtr<IMFMediaType> MakeType(const GUID& majorType, const GUID& subtype, NumberAttributes numbers) {
    ComPtr<IMFMediaType> type;
    ThrowIfFailed(CreateMediaType(majorType, subtype, numbers, type));
    return type;
}

ComPtr<IMFMediaType> MakeAudioType(const GUID& subtype, UINT32 bits, UINT32 channelCount,
                                   NumberAttributes changes) {
    const UINT32 frameBytes = bits / 8 * channelCount;
    ComPtr<IMFMediaType> type = MakeType(MFMediaType_Audio, subtype,
                                         {{MF_MT_AUDIO_NUM_CHANNELS, channelCount},
                                          {MF_MT_AUDIO_SAMPLES_PER_SECOND, 48'000},
                                          {MF_MT_AUDIO_BITS_PER_SAMPLE, bits},
                                          {MF_MT_AUDIO_BLOCK_ALIGNMENT, frameBytes},
                                          {MF_MT_AUDIO_AVG_BYTES_PER_SECOND, frameBytes * 48'000}});
    // Changes replace single attributes and nothing is recalculated. Whoever changes the sample
    // rate has to pass the matching byte rate too, as TestSound does; otherwise it stays at
    // frameBytes * 48,000, which is 288,000 for 24-bit stereo.
    ThrowIfFailed(SetNumbers(type.Get(), changes));
    return type;
}

ComPtr<IMFMediaType> MakeOpusType(uint8_t channelCount) {
    // Everything after the channel count is zero.
    const uint8_t header[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, channelCount};
    ComPtr<IMFMediaType> type =
        MakeType(MFMediaType_Audio, MFAudioFormat_Opus, {{MF_MT_AUDIO_NUM_CHANNELS, channelCount}});
    ThrowIfFailed(type->SetBlob(MF_MT_USER_DATA, header, sizeof(header)));
    return type;
}

bool HaveSameAttributes(IMFAttributes* first, IMFAttributes* second) {
    BOOL isSame = FALSE;
    // An attribute that only one side has makes the two unequal, whichever side it is.
    ThrowIfFailed(first->Compare(second, MF_ATTRIBUTES_MATCH_ALL_ITEMS, &isSame));
    return isSame;
}

// The member pointer lets one loop walk either the input or the output types. Only
// MF_E_NO_MORE_TYPES ends the list; another failure throws, so a broken enumeration cannot pass
// for a short one.
std::vector<GUID> ListSubtypes(IMFTransform* transform, TypeList list) {
    std::vector<GUID> subtypes;
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        const HRESULT result = (transform->*list)(0, index, &type);
        if (result == MF_E_NO_MORE_TYPES) return subtypes;
        ThrowIfFailed(result);
        ThrowIfFailed(type->GetGUID(MF_MT_SUBTYPE, &subtypes.emplace_back()));
    }
}

ComPtr<IMFMediaType> GetOfferedOutputType(IMFTransform* transform) {
    ComPtr<IMFMediaType> type;
    ThrowIfFailed(transform->GetOutputAvailableType(0, 0, &type));
    return type;
}

void Connect(IMFTransform* transform, const ComPtr<IMFMediaType>& inputType) {
    ThrowIfFailed(transform->SetInputType(0, inputType.Get(), 0));
    // A failure here is taken to mean that no output type is set yet.
    if (ComPtr<IMFMediaType> current; FAILED(transform->GetOutputCurrentType(0, &current)))
        ThrowIfFailed(transform->SetOutputType(0, GetOfferedOutputType(transform).Get(), 0));
}

void Send(IMFTransform* transform, MFT_MESSAGE_TYPE message) {
    ThrowIfFailed(transform->ProcessMessage(message, 0));
}

ComPtr<IMFSample> MakeSample(const Bytes& data, std::optional<int64_t> timeHns, int64_t durationHns) {
    ComPtr<IMFSample> sample;
    ThrowIfFailed(CreateSampleWithBuffer(data.size(), sample));
    const MediaBufferLock lock(sample.Get());
    std::ranges::copy(data, lock.Capacity().begin());
    // Copying does not set the buffer's current length, by which readers judge how much of the
    // capacity is data.
    ThrowIfFailed(lock.Buffer()->SetCurrentLength(data.size()));
    // Without a value the sample stays untimed, which is not the same as time 0. A duration of 0
    // is likewise left unset.
    if (timeHns) ThrowIfFailed(sample->SetSampleTime(*timeHns));
    if (durationHns) ThrowIfFailed(sample->SetSampleDuration(durationHns));
    return sample;
}

TransformOutput Pull(IMFTransform* transform, std::optional<DWORD> capacity, DWORD flags) {
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    // Detach passes the reference to the plain struct, and Attach below takes back whatever
    // pointer is there after the call, be it this sample or one from the transform.
    if (capacity) buffer.pSample = MakeSample(Bytes(*capacity, 0xAA)).Detach();
    DWORD status = 0;
    TransformOutput output = {transform->ProcessOutput(flags, 1, &buffer, &status), buffer.dwStatus};
    output.sample.Attach(buffer.pSample);
    // A supplied sample that the transform leaves alone gets past this check and yields its filler
    // as data, so look at the result before the data.
    if (!output.sample) return output;
    const MediaBufferLock lock(output.sample.Get());
    output.data.assign(lock.Data().begin(), lock.Data().end());
    if (LONGLONG timeHns = 0; SUCCEEDED(output.sample->GetSampleTime(&timeHns))) output.timeHns = timeHns;
    output.sample->GetSampleDuration(&output.durationHns);
    return output;
}

// Refused input throws, whereas the result of the pull is returned for the test to judge.
TransformOutput Process(IMFTransform* transform, const ComPtr<IMFSample>& input,
                        std::optional<DWORD> capacity) {
    ThrowIfFailed(transform->ProcessInput(0, input.Get(), 0));
    return Pull(transform, capacity);
}

}  // namespace Pelora::Testing
