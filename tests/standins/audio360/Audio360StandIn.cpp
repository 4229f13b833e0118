#include "tests/standins/audio360/Audio360StandIn.h"

#include "PeloraVideoDesktop/transforms/Audio360.h"
#include "platform/Immortal.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <sstream>

using namespace Quen::Audio360;

namespace Pelora::Testing {
namespace {

Immortal<Audio360StandIn> standIn;

// Audio libraries are known to leave the loading thread in this state.
[[maybe_unused]] const unsigned int kControlWord = _controlfp(_DN_FLUSH, _MCW_DN);

template <class... Arguments>
Result Record(const char* name, Arguments... arguments) {
    std::ostringstream call;
    call << name;
    ((call << ' ' << arguments), ...);
    standIn->Record(call.str());
    return 0;
}

struct Counted {
    Counted() { ++standIn->liveObjectCount; }
    ~Counted() { --standIn->liveObjectCount; }
};

class RecordingQueue final : public SpatialDecoderQueue, Counted {
    Result Play() override { return Record("Play"); }
    Result Pause() override { return Record("Pause"); }
    void Flush() override { Record("Flush"); }
    bool IsEndOfStream() override { return isEnd_; }
    void SetEndOfStream(bool isEnd) override { Record("SetEndOfStream", isEnd_ = isEnd); }
    int32_t GetFreeSampleCount(ChannelMap) override { return standIn->freeSampleCount; }
    void Prepare(ChannelMap map) override { Record("Prepare", map); }
    void SetVolume(float gain, float rampTime, bool option) override {
        Record("SetVolume", gain, rampTime, option);
    }
    void EnableFocus(bool enabled, bool option) override { Record("EnableFocus", enabled, option); }
    void SetOffFocusLevel(float level) override { Record("SetOffFocusLevel", level); }
    void SetFocusWidth(float width) override { Record("SetFocusWidth", width); }
    void SetFocusOrientation(Quaternion q) override { Record("SetFocusOrientation", q.x, q.y, q.z, q.w); }

    int32_t Enqueue(const float* samples, int32_t sampleCount, ChannelMap map) override {
        Record("Enqueue", samples[sampleCount - 1], sampleCount, map);
        return std::min<int32_t>(sampleCount, standIn->enqueueLimit);
    }

    bool isEnd_ = false;
};

class RecordingEngine final : public Engine, Counted {
    Result Start() override { return Record("Start"); }
    Result Suspend() override { return Record("Suspend"); }
    float GetSampleRate() override { return Audio360StandIn::kSampleRate; }
    void SetListenerOrientation(Quaternion q) override {
        Record("SetListenerOrientation", q.x, q.y, q.z, q.w);
    }

    Result CreateQueue(SpatialDecoderQueue** queue) override {
        if (standIn->refusedCreation == 3) return -1;
        *queue = new RecordingQueue;
        return Record("CreateQueue");
    }

    void DestroyQueue(SpatialDecoderQueue* queue) override {
        Record("DestroyQueue");
        delete static_cast<RecordingQueue*>(queue);
    }
};

class RecordingDecoder final : public FormatDecoder, Counted {
public:
    explicit RecordingDecoder(int32_t channelCount) : channelCount_(channelCount) {}

private:
    int32_t GetChannelCount() override { return channelCount_; }
    int32_t GetMaxSamplesPerChannel() override { return Audio360StandIn::kMaxFramesPerPacket; }
    float GetSampleRate() override { return Audio360StandIn::kSampleRate; }
    ChannelMap GetChannelMap() override { return standIn->channelMap; }
    Result Seek(size_t position) override { return Record("Seek", position); }

    void Delete() override {
        Record("DeleteDecoder");
        delete this;
    }

    size_t Decode(const uint8_t* packet, size_t packetSize, float* samples, int32_t capacity) override {
        Record("Decode", packetSize, capacity);
        if (packet[0] == Audio360StandIn::kBadPacket) return 0;
        const int32_t count = std::min(capacity, Audio360StandIn::kFramesPerPacket * channelCount_);
        std::fill_n(samples, count, packet[0]);
        return count;
    }

    const int32_t channelCount_;
};

}  // namespace

extern "C" Audio360StandIn* GetAudio360StandIn() {
    return &*standIn;
}

}  // namespace Pelora::Testing

namespace Quen::Audio360 {

using namespace Pelora::Testing;

Result TBE_CreateAudioFormatDecoderFromHeader(FormatDecoder** decoder, const uint8_t* header, size_t size) {
    if (standIn->refusedCreation == 1 || size < 19 || std::memcmp(header, "OpusHead", 8) != 0) return -1;
    *decoder = new RecordingDecoder(header[9]);
    return Record("CreateDecoder", size);
}

Result TBE_CreateAudioEngine(Engine** engine, const EngineSettings* settings) {
    if (standIn->refusedCreation == 2) return -1;
    std::memcpy(standIn->engineSettings.data(), settings, standIn->engineSettings.size());
    *engine = new RecordingEngine;
    return Record("CreateEngine");
}

void TBE_DestroyAudioEngine(Engine* engine) {
    Record("DestroyEngine");
    delete static_cast<RecordingEngine*>(engine);
}

}  // namespace Quen::Audio360
