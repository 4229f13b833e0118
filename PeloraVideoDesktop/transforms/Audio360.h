#pragma once

// What we call of Audio360.dll, the spatialiser, which is not shipped with the plugin. Its three
// functions are bound by name. The layout is that of the library's SDK 1.7.12, whose default engine
// settings are the ones sent here; it has not been run against the real library.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace Quen::Audio360 {

// 0 is success and 1 pending; failures are negative.
using Result = int32_t;
inline constexpr bool IsFailure(Result result) {
    return result < 0;
}

// Codes 0 to 28 name a channel layout. The library reports 29 for an unknown one and 30 when it
// detected nothing; no code outside a layout may be given to a queue.
using ChannelMap = int32_t;
inline constexpr ChannelMap kNoChannelMap = 30;
inline constexpr bool NamesLayout(ChannelMap map) {
    return map >= 0 && map < 29;
}

// A record that the library takes by value goes as the address of a copy of the caller's, which the
// library may overwrite. Such copies are 16-byte aligned.
struct alignas(16) Quaternion {
    float x, y, z, w;
};
static_assert(sizeof(Quaternion) == 16);

// The library wants the unnamed values as they stand, and the gaps as zeros.
struct EngineSettings {
    float sampleRate = 0;
    int32_t deviceBufferSamples = 1024;
    int32_t deviceType = 0;  // the system's default output
    uint8_t gapAt12[4] = {};
    const char* customDeviceName = "";
    int32_t queuePoolSize = 1;
    int32_t fileDecoderPoolSize = 1;
    int32_t queueSamplesPerChannel = 4096;
    int32_t audioObjectPoolSize = 128;
    size_t speakerVirtualiserPoolSize = 8;
    uint8_t assetManagerAndAndroidFields[32] = {};
    bool decodesOnItsOwnThread = true;
    uint8_t gapAt81[3] = {};
    int32_t renderer = 1;  // ambisonic
    uint8_t experimentalAndVoiceManagerFields[24] = {};
};
static_assert(sizeof(EngineSettings) == 112 && alignof(EngineSettings) == 8 &&
              offsetof(EngineSettings, customDeviceName) == 16 &&
              offsetof(EngineSettings, queuePoolSize) == 24 &&
              offsetof(EngineSettings, speakerVirtualiserPoolSize) == 40 &&
              offsetof(EngineSettings, decodesOnItsOwnThread) == 80 &&
              offsetof(EngineSettings, renderer) == 84);

// The library is built for another C++ ABI than ours, which lays out destructors, overloads and
// returned classes differently. So its objects are not declared as classes with virtual operations:
// each begins with the address of its table of operations, and an operation is a plain function
// that takes the object first. We never make, copy or delete one; the library does.
class LibraryObject {
public:
    LibraryObject() = delete;
    LibraryObject(const LibraryObject&) = delete;
    LibraryObject& operator=(const LibraryObject&) = delete;
    ~LibraryObject() = delete;

protected:
    // Every parameter type is given, so that an argument is converted to what the slot takes.
    template <size_t Slot, class Returned, class... Parameters>
    Returned Call(std::type_identity_t<Parameters>... arguments) {
        using Operation = Returned (*)(LibraryObject*, Parameters...);
        return reinterpret_cast<Operation>(operations_[Slot])(this, arguments...);
    }

private:
    void (*const* operations_)();
};

// Sample counts are of interleaved floats, over all channels.
class SpatialDecoderQueue final : public LibraryObject {
public:
    Result Play() { return Call<0, Result>(); }
    Result Pause() { return Call<4, Result>(); }
    void EnableFocus(bool enabled, bool followsListener) {
        Call<20, void, bool, bool>(enabled, followsListener);
    }
    void SetOffFocusLevel(float decibels) { Call<22, void, float>(decibels); }
    void SetFocusWidth(float degrees) { Call<23, void, float>(degrees); }
    void SetFocusOrientation(Quaternion orientation) { Call<24, void, Quaternion*>(&orientation); }
    void SetVolume(float gain, float rampMilliseconds, bool endsPreviousRamp) {
        Call<25, void, float, float, bool>(gain, rampMilliseconds, endsPreviousRamp);
    }
    int32_t GetFreeSampleCount(ChannelMap map) { return Call<42, int32_t, ChannelMap>(map); }
    int32_t GetQueuedSampleCount(ChannelMap map) { return Call<43, int32_t, ChannelMap>(map); }
    // Answers how many samples it took.
    int32_t Enqueue(const float* samples, int32_t sampleCount, ChannelMap map) {
        return Call<45, int32_t, const float*, int32_t, ChannelMap>(samples, sampleCount, map);
    }
    void Flush() { Call<47, void>(); }
    void SetEndOfStream(bool isEnd) { Call<49, void, bool>(isEnd); }
    bool IsEndOfStream() { return Call<50, bool>(); }
};

// Plays its queues to the audio device, on threads of its own.
class Engine final : public LibraryObject {
public:
    Result Start() { return Call<1, Result>(); }
    Result Suspend() { return Call<2, Result>(); }
    void SetListenerOrientation(Quaternion orientation) { Call<6, void, Quaternion*>(&orientation); }
    float GetOutputSampleRate() { return Call<19, float>(); }
    Result CreateQueue(SpatialDecoderQueue*& queue) {
        return Call<26, Result, SpatialDecoderQueue**>(&queue);
    }
    void DestroyQueue(SpatialDecoderQueue*& queue) { Call<27, void, SpatialDecoderQueue**>(&queue); }
};

class FormatDecoder final : public LibraryObject {
public:
    // The library's own runtime frees the decoder, which is gone afterwards.
    void Delete() { Call<0, void*, uint32_t>(kFreesMemory); }
    int32_t GetChannelCount() { return Call<1, int32_t>(); }
    // Answers how many samples it wrote.
    size_t Decode(std::span<const uint8_t> packet, std::span<float> samples) {
        return Call<8, size_t, const char*, size_t, float*, int32_t>(
            reinterpret_cast<const char*>(packet.data()), packet.size(), samples.data(),
            static_cast<int32_t>(samples.size()));
    }
    float GetSampleRate() { return Call<9, float>(); }
    int32_t GetMaxSamplesPerChannel() { return Call<14, int32_t>(); }
    // Back to position 0. A decoder made from a header reads no stream of its own to seek in.
    void ResetToStart() { Call<16, void, bool>(true); }
    ChannelMap GetChannelMap() { return Call<18, ChannelMap>(); }

private:
    static constexpr uint32_t kFreesMemory = 1;
};

inline constexpr wchar_t kLibraryName[] = L"Audio360.dll";

// Never linked: these declarations give the types of what is looked up. The settings go as a copy
// that the library may write to, and the engine is destroyed through the variable that holds it.
extern "C" {
Result TBE_CreateAudioEngine(Engine** engine, EngineSettings* settings);
void TBE_DestroyAudioEngine(Engine** engine);
Result TBE_CreateAudioFormatDecoderFromHeader(FormatDecoder** decoder, const char* header, size_t size);
}

}  // namespace Quen::Audio360
