/*
 * Shifts the timestamps of passing audio samples by an adjustable delay and leaves their data
 * alone, so compressed audio can pass too. The setters store their values in atomics, and
 * OnProcessSample picks them up with the next sample.
 */
#include "PeloraVideoDesktop/transforms/AudioDelayMFT.h"

namespace Quen::AudioTransforms {
namespace {

constexpr const GUID* kOfferedSubtypes[] = {&MFAudioFormat_PCM, &MFAudioFormat_Float, &MFAudioFormat_AAC,
                                            &MFAudioFormat_MP3};

}  // namespace

HRESULT AudioDelayMFT::GetAttributes(IMFAttributes** attributes) {
    return ShareAttributes({{MFT_SUPPORT_DYNAMIC_FORMAT_CHANGE, FALSE}}, attributes);
}

void AudioDelayMFT::SetEnabled(bool enabled) {
    // Setting the value it already has leaves no mark, so repeated calls cause no discontinuity.
    if (isEnabled_.exchange(enabled) != enabled) hasChanged_ = true;
}

void AudioDelayMFT::SetDelay(int64_t delayHns) {
    if (delayHns_.exchange(delayHns) != delayHns) hasChanged_ = true;
}

HRESULT AudioDelayMFT::OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    return OfferSubtype(kOfferedSubtypes, index, {{MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE}}, type);
}

HRESULT AudioDelayMFT::OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    // Before an input type is set, all the subtypes are on offer. Afterwards the only choice is a
    // copy of the input type, since the format is not converted.
    if (!inputType_) return OfferSubtype(kOfferedSubtypes, index, {}, type);
    return index == 0 ? Pelora::CopyMediaType(inputType_.Get(), type) : MF_E_NO_MORE_TYPES;
}

HRESULT AudioDelayMFT::OnProcessSample(IMFSample* sample) {
    // Taken before the settings are read, so that the mark never comes ahead of its change.
    if (hasChanged_.exchange(false)) sample->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    LONGLONG timeHns = 0;
    // Times are in units of 100 ns: a delay of 5,000,000, half a second, moves a sample from
    // 10,000,000 to 15,000,000. A sample without a time passes unchanged.
    if (isEnabled_ && SUCCEEDED(sample->GetSampleTime(&timeHns))) sample->SetSampleTime(timeHns + delayHns_);
    return S_OK;
}

}  // namespace Quen::AudioTransforms
