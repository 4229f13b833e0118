#pragma once

// The codes and records of PeloraVideo's exports. The engine's scripts declare the same layouts.

#include "include/PeloraPlayback.h"

namespace Pelora {

// Any value but 0 counts as DirectShow, except in StartOpenSourceFromBuffer.
enum class VideoApi : int32_t { MediaEngine = 0, DirectShow = 1 };

enum class AudioOutputMode : int32_t {
    System = 0,
    Captured = 1,  // pulled with GrabAudio
    Audio360 = 2,
    None = 3,
};

// Which ready frame LockTextureFrame takes.
enum class FrameSelectMode : int32_t {
    Default = 0,  // as Newest
    Newest = 10,
    Oldest = 11,
    OldestOncePerArrival = 20,  // only when a frame has become ready since the last lock
    AtTime = 30,                // less than 0.1 ms from the time stamp
    AtElapsedTime = 40,         // as AtTime
    AtExternalTime = 50,        // as AtTime
    NearestTime = 51,
};

#pragma pack(push, 4)

struct TextureFrame {
    static constexpr uint32_t kSampleLinear = 2;

    void* texture;         // as GetTexturePointer gives it
    void* secondTexture;   // always null
    int64_t timeStampHns;  // 100-ns units
    int32_t frameCounter;
    int32_t readyCounter;  // the plugin's own; never written into the caller's record
    uint32_t flags;
    uint64_t handle;  // 0 is no frame
};
static_assert(sizeof(TextureFrame) == 44 && offsetof(TextureFrame, timeStampHns) == 16 &&
              offsetof(TextureFrame, readyCounter) == 28 && offsetof(TextureFrame, handle) == 36);

struct BufferedFramesState {
    int32_t freeCount;
    int32_t readyCount;
    int64_t minTimeStampHns;  // INT64_MAX when no frame is ready
    int64_t maxTimeStampHns;  // INT64_MIN when no frame is ready
    int32_t primeCount;       // 0 while the queue is priming
};
static_assert(sizeof(BufferedFramesState) == 28 && offsetof(BufferedFramesState, minTimeStampHns) == 8 &&
              offsetof(BufferedFramesState, primeCount) == 24);

struct PlayerState {
    static constexpr uint64_t kAlways = 0x30100;
    static constexpr uint64_t kTextTracksChanged = 0x40100;
    static constexpr uint64_t kTextCueChanged = 0x1000;

    uint64_t flags;
    double currentTime;  // seconds
    uint64_t reserved;
};
static_assert(sizeof(PlayerState) == 24 && offsetof(PlayerState, currentTime) == 8);

struct AssetInfo {
    double duration;  // seconds
    int32_t width;
    int32_t height;
    float frameRate;
    int32_t videoTrackCount;
    int32_t audioTrackCount;
    int32_t textTrackCount;
    int32_t reserved;
    int32_t bufferedRangeCount;
    int32_t seekableRangeCount;
};
static_assert(sizeof(AssetInfo) == 44 && offsetof(AssetInfo, frameRate) == 16 &&
              offsetof(AssetInfo, bufferedRangeCount) == 36);

#pragma pack(pop)

}  // namespace Pelora
