#pragma once

// What we call of Audio360.dll, the spatialiser, which is not shipped with the plugin. Its three
// functions are bound by name. The signatures and the order of the virtual operations are this
// project's own and have not been run against the real library.

#include <cstddef>
#include <cstdint>

namespace Quen::Audio360 {

// 0 is success.
using Result = int32_t;

// Codes below kFirstUnknownChannelMap name a channel layout.
using ChannelMap = int32_t;
inline constexpr ChannelMap kFirstUnknownChannelMap = 29;
inline constexpr ChannelMap kNoChannelMap = 30;

struct Quaternion {
    float x, y, z, w;
};

// The library wants the unnamed values as they stand.
struct EngineSettings {
    float sampleRate = 0;
    int32_t bufferSize = 1024;
    uint8_t zerosAt8[8] = {};
    const char* textAt16 = "";
    int32_t valuesAt24[4] = {1, 1, 4096, 128};
    int64_t valueAt40 = 8;
    uint8_t zerosAt48[32] = {};
    uint8_t bytesAt80[4] = {1};
    int32_t valueAt84 = 1;
    uint8_t zerosAt88[24] = {};
};
static_assert(sizeof(EngineSettings) == 112 && offsetof(EngineSettings, textAt16) == 16 &&
              offsetof(EngineSettings, valueAt40) == 40 && offsetof(EngineSettings, valueAt84) == 84);

// Sample counts are of interleaved floats, over all channels.
struct SpatialDecoderQueue {
    virtual Result Play() = 0;
    virtual Result Pause() = 0;
    virtual void Flush() = 0;
    virtual bool IsEndOfStream() = 0;
    virtual void SetEndOfStream(bool isEnd) = 0;
    virtual int32_t GetFreeSampleCount(ChannelMap map) = 0;
    virtual void Prepare(ChannelMap map) = 0;
    // Answers how many samples it took.
    virtual int32_t Enqueue(const float* samples, int32_t sampleCount, ChannelMap map) = 0;
    virtual void SetVolume(float gain, float rampTime, bool option) = 0;
    virtual void EnableFocus(bool enabled, bool option) = 0;
    virtual void SetOffFocusLevel(float level) = 0;
    virtual void SetFocusWidth(float width) = 0;
    virtual void SetFocusOrientation(Quaternion orientation) = 0;

protected:
    ~SpatialDecoderQueue() = default;
};

// Plays its queues to the audio device, on threads of its own.
struct Engine {
    virtual Result Start() = 0;
    virtual Result Suspend() = 0;
    virtual float GetSampleRate() = 0;
    virtual void SetListenerOrientation(Quaternion orientation) = 0;
    virtual Result CreateQueue(SpatialDecoderQueue** queue) = 0;
    virtual void DestroyQueue(SpatialDecoderQueue* queue) = 0;

protected:
    ~Engine() = default;
};

struct FormatDecoder {
    virtual void Delete() = 0;
    virtual int32_t GetChannelCount() = 0;
    virtual int32_t GetMaxSamplesPerChannel() = 0;
    virtual float GetSampleRate() = 0;
    virtual ChannelMap GetChannelMap() = 0;
    // Answers how many samples it wrote.
    virtual size_t Decode(const uint8_t* packet, size_t packetSize, float* samples, int32_t capacity) = 0;
    virtual Result Seek(size_t position) = 0;

protected:
    ~FormatDecoder() = default;
};

inline constexpr wchar_t kLibraryName[] = L"Audio360.dll";

// Never linked: these declarations give the types of what is looked up.
extern "C" {
Result TBE_CreateAudioEngine(Engine** engine, const EngineSettings* settings);
void TBE_DestroyAudioEngine(Engine* engine);
Result TBE_CreateAudioFormatDecoderFromHeader(FormatDecoder** decoder, const uint8_t* header, size_t size);
}

}  // namespace Quen::Audio360
