#include "tests/standins/mediaengine/TypeNegotiation.h"

#include "tests/standins/mediaengine/TransformStage.h"
#include "tests/standins/mediaengine/VideoFrame.h"

#include <wmcodecdsp.h>

namespace Pelora::Testing {
namespace {

// What a converter in front of an effect is asked to make: the type that the effect would take, with
// what it leaves open taken from the upstream.
ComPtr<IMFMediaType> CompleteType(IMFMediaType* partial, IMFMediaType* model) {
    const ComPtr<IMFMediaType> type = CopyType(partial);
    const auto inherit = [&](REFGUID key) {
        PROPVARIANT value{};
        if (FAILED(type->GetItem(key, nullptr)) && SUCCEEDED(model->GetItem(key, &value)))
            type->SetItem(key, value);
        PropVariantClear(&value);
    };
    for (const GUID& key : {MF_MT_SUBTYPE, MF_MT_FRAME_SIZE, MF_MT_FRAME_RATE, MF_MT_AUDIO_NUM_CHANNELS,
                            MF_MT_AUDIO_SAMPLES_PER_SECOND})
        inherit(key);
    if (!IsPlainAudio(type.Get())) return type;

    const UINT32 channels = ReadNumber(type.Get(), MF_MT_AUDIO_NUM_CHANNELS);
    if (channels == ReadNumber(model, MF_MT_AUDIO_NUM_CHANNELS)) inherit(MF_MT_AUDIO_CHANNEL_MASK);
    UINT32 bits = ReadNumber(type.Get(), MF_MT_AUDIO_BITS_PER_SAMPLE);
    if (bits == 0) bits = ReadGuid(type.Get(), MF_MT_SUBTYPE) == MFAudioFormat_Float ? 32 : 16;
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
    type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, bits / 8 * channels);
    type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND,
                    bits / 8 * channels * ReadNumber(type.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND));
    return type;
}

// Sets the transform's first offered output type that it takes, as offered: once its input type is set,
// a transform must offer a complete one, and nothing is filled in for it.
bool Append(TransformChain& chain, const ComPtr<IMFTransform>& transform) {
    ComPtr<IMFMediaType> offered;
    for (DWORD index = 0; SUCCEEDED(transform->GetOutputAvailableType(0, index, &offered)); ++index) {
        if (FAILED(transform->SetOutputType(0, offered.Get(), 0))) continue;
        chain.transforms.push_back(transform);
        chain.outputType = offered;
        return true;
    }
    return false;
}

bool ConnectDirectly(TransformChain& chain, const ComPtr<IMFTransform>& transform) {
    return SUCCEEDED(transform->SetInputType(0, CopyType(chain.outputType.Get()).Get(), 0)) &&
           Append(chain, transform);
}

bool AppendAudioDecoder(TransformChain& chain) {
    if (!IsAudio(chain.outputType.Get()) || IsPlainAudio(chain.outputType.Get())) return false;
    const MFT_REGISTER_TYPE_INFO input{MFMediaType_Audio, ReadGuid(chain.outputType.Get(), MF_MT_SUBTYPE)};
    IMFActivate** found = nullptr;
    UINT32 count = 0;
    ThrowIfFailed(
        MFTEnumEx(MFT_CATEGORY_AUDIO_DECODER, MFT_ENUM_FLAG_SYNCMFT, &input, nullptr, &found, &count));
    const TaskMemory<IMFActivate*> list(found);
    bool isConnected = false;
    for (IMFActivate* activator : std::span(found, count)) {
        ComPtr<IMFTransform> decoder;
        if (!isConnected && SUCCEEDED(activator->ActivateObject(IID_PPV_ARGS(&decoder))))
            isConnected = ConnectDirectly(chain, decoder);
        activator->Release();
    }
    return isConnected;
}

bool AppendResampler(TransformChain& chain, IMFMediaType* wanted) {
    ComPtr<IMFTransform> resampler;
    if (!IsPlainAudio(chain.outputType.Get()) || !IsPlainAudio(wanted) ||
        FAILED(CoCreateInstance(CLSID_CResamplerMediaObject, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&resampler))) ||
        FAILED(resampler->SetInputType(0, chain.outputType.Get(), 0)) ||
        FAILED(resampler->SetOutputType(0, wanted, 0)))
        return false;
    chain.transforms.push_back(resampler);
    chain.outputType = wanted;
    return true;
}

// Leaves the chain as it was when it fails.
bool Connect(TransformChain& chain, const ComPtr<IMFTransform>& effect) {
    UnlockIfAsynchronous(effect.Get());
    if (ConnectDirectly(chain, effect)) return true;
    TransformChain decoded = chain;
    const auto finish = [&](TransformChain attempt) {
        if (!ConnectDirectly(attempt, effect)) return false;
        chain = attempt;
        return true;
    };
    if (AppendAudioDecoder(decoded) && finish(decoded)) return true;
    ComPtr<IMFMediaType> offered;
    for (DWORD index = 0; SUCCEEDED(effect->GetInputAvailableType(0, index, &offered)); ++index) {
        const ComPtr<IMFMediaType> wanted = CompleteType(offered.Get(), decoded.outputType.Get());
        if (ReadGuid(wanted.Get(), MF_MT_SUBTYPE) == ReadGuid(decoded.outputType.Get(), MF_MT_SUBTYPE) &&
            finish(decoded))
            return true;
        if (TransformChain converted = decoded; AppendResampler(converted, wanted.Get()) && finish(converted))
            return true;
    }
    return false;
}

}  // namespace

TransformChain NegotiateChain(IMFMediaType* sourceType, const std::vector<Effect>& effects) {
    TransformChain chain{.outputType = sourceType};
    for (const Effect& effect : effects) {
        if (!Connect(chain, effect.transform) && !effect.isOptional)
            throw HResultError{MF_E_TOPO_CODEC_NOT_FOUND};
    }
    AppendAudioDecoder(chain);
    if (!IsPlainAudio(chain.outputType.Get()) && !VideoFrame::CanConvert(chain.outputType.Get()))
        throw HResultError{MF_E_TOPO_CODEC_NOT_FOUND};
    return chain;
}

}  // namespace Pelora::Testing
