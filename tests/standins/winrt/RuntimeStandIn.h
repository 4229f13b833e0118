#pragma once

// Wine lacks the media player, the HTTP client and the stream classes of the Windows Runtime. This
// stand-in supplies them from a DLL with the platform's own name. Its client really sends, and its
// player really downloads, decrypts and decodes; what Wine's decoder cannot tell about the media
// comes from a script.

#include "platform/winrt/MediaPlayback.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Pelora::Testing {

struct ScriptedCue {
    double startSeconds;
    std::vector<std::wstring> lines;
};

struct ScriptedTrack {
    std::wstring name;
    std::wstring language;
    TimedMetadataKind kind = TimedMetadataKind::Subtitle;
    std::vector<ScriptedCue> cues;
    UINT32 bitrate = 0;
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 frameRateNumerator = 0;
    UINT32 frameRateDenominator = 0;
    UINT32 channelCount = 0;
    UINT32 sampleRate = 0;
    UINT32 bitsPerSample = 0;
};

// Places on the platform's threads where a test may hold them. An event's handlers are already
// chosen there, so removing one no longer stops its call.
enum class RuntimeStep { FrameEvent, FrameCopy, CueEvent, SeekEvent, BodyRead };

struct RuntimeScript {
    bool hasFrameServer = true;
    // When false the player leaves its source alone, so that the test can read the stream.
    bool loadsSource = true;
    bool canSeek = true;
    // The seek-completed event is over before put_Position returns.
    bool seeksAtOnce = false;
    StereoscopicVideoPackingMode packing = StereoscopicVideoPackingMode::None;
    std::vector<MediaTimeRange> seekableRanges;
    std::vector<MediaTimeRange> bufferedRanges;
    double bufferingProgress = 0;
    std::optional<DateTime> programDateTime;
    std::vector<ScriptedTrack> videoTracks;
    std::vector<ScriptedTrack> audioTracks;
    std::vector<ScriptedTrack> metadataTracks;
    // Raised once by a player that has opened its media.
    std::optional<MediaPlayerError> failure;
    std::function<void(RuntimeStep)> onStep;
};

enum class SourceKind { None, Uri, Stream, Adaptive };

// What the platform was last told or given.
struct RuntimeRecord {
    SourceKind sourceKind = SourceKind::None;
    ComPtr<IRandomAccessStream> stream;
    std::wstring streamContentType;
    int closedPlayerCount = 0;
    int failureCount = 0;
    int frameEventCount = 0;
    int cueEventCount = 0;
    bool hasTransportControls = true;
    std::optional<bool> isRealTime;
    std::optional<bool> wasLoopingDuringSeek;
    std::optional<int64_t> desiredLiveOffsetHns;
    std::optional<UINT32> keyStatus;
};

template <class Value>
class Synchronized {
public:
    template <class Action>
    auto With(Action&& action) {
        std::lock_guard hold(mutex_);
        return action(value_);
    }

    template <class Field>
    Field Get(Field Value::* field) {
        return With([&](Value& value) { return value.*field; });
    }

    template <class Field>
    void Set(Field Value::* field, std::type_identity_t<Field> content) {
        With([&](Value& value) { std::swap(value.*field, content); });
    }

private:
    std::mutex mutex_;
    Value value_;
};

struct RuntimeStandIn {
    Synchronized<RuntimeScript> script;
    Synchronized<RuntimeRecord> record;
    int (*countLiveObjects)();
    // Wine lacks CreateDirect3D11SurfaceFromDXGISurface too: hook a module's import with this.
    decltype(&CreateDirect3D11SurfaceFromDXGISurface) createSurface;
};

// Loads the DLL and registers its classes in the Wine prefix. Call it before the plugin is loaded.
RuntimeStandIn& InstallRuntimeStandIn();

}  // namespace Pelora::Testing
