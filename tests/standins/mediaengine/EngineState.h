#pragma once

#include "tests/standins/mediaengine/TimedTextService.h"
#include "tests/standins/mediaengine/TypeNegotiation.h"
#include "tests/standins/mediaengine/VideoFrame.h"
#include "tests/support/Files.h"

#include <mfmediaengine.h>

#include <condition_variable>

namespace Pelora::Testing {

struct SecondsRange {
    double start = 0;
    double end = 0;
};

// The circumstances of an engine, which a test chooses and may change while it runs.
struct EngineConditions {
    // Otherwise the clock moves only with EngineControl::AdvanceClock.
    bool clockRuns = false;
    // How far ahead of the clock the audio output asks for samples, also while paused.
    double audioLeadSeconds = 0.2;
    bool recordsAudio = true;

    // While set, a load or a seek that has begun does not complete.
    bool holdsLoading = false;
    bool holdsSeeking = false;
    // While set, a tick that has begun does not return: the owner's update stands still in the engine.
    bool holdsTicks = false;

    // The network. Ranges that are not given cover the whole media.
    std::optional<std::vector<SecondsRange>> seekable;
    std::optional<std::vector<SecondsRange>> buffered;
    int bufferPercent = 100;
    bool isDownloading = false;
    // No data arrives and the clock stands, until this is cleared or the media is loaded again.
    bool isStarved = false;

    // Failures to answer with.
    HRESULT creationResult = S_OK;
    HRESULT sourceResult = S_OK;
    HRESULT effectResult = S_OK;
    HRESULT transferResult = S_OK;
};

// What reached the system's audio output.
struct AudioPacket {
    int64_t timeHns = 0;
    int64_t durationHns = 0;
    bool isDiscontinuity = false;
    ComPtr<IMFMediaType> type;
    Bytes data;
};

// What the engine's owner has set.
struct EngineSettings {
    DWORD creationFlags = 0;
    DXGI_FORMAT outputFormat = DXGI_FORMAT_UNKNOWN;
    std::wstring url;
    bool isPaused = true;
    bool loops = false;
    bool playsWhenLoaded = false;
    bool isMuted = false;
    double volume = 1;
    double balance = 0;
    double rate = 1;
    double defaultRate = 1;
    std::vector<bool> selection;
};

// The owner's objects, all let go at shutdown.
struct EngineAttachments {
    ComPtr<IMFMediaEngineNotify> callback;
    ComPtr<IPropertyStore> resolverConfiguration;
    ComPtr<IMFDXGIDeviceManager> deviceManager;
    std::vector<Effect> videoEffects;
    std::vector<Effect> audioEffects;
};

// Shared by the engine's COM object, its pipeline thread and the test's control. The mutex guards
// everything, and nobody calls out while holding it. The operations expect it held.
struct EngineState {
    // Has the pipeline look at the state again.
    void Touch();
    void Raise(MF_MEDIA_ENGINE_EVENT event);

    void BeginLoad();
    void BeginSeek(int64_t targetHns);
    // Moves the pipeline to a position without the events of a seek.
    void Reposition(int64_t targetHns);
    void Play();
    void Pause();
    void Fail(MF_MEDIA_ENGINE_ERR code, HRESULT extendedCode);
    bool IsClockMoving() const;
    void MoveClock(double seconds);

    bool IsLoaded() const { return readyState >= MF_MEDIA_ENGINE_READY_HAVE_METADATA; }
    bool SupportsRate(double rate) const;
    std::optional<size_t> FindSelectedStream(bool (*isWanted)(IMFMediaType*)) const;

    std::mutex mutex;
    std::condition_variable changed;
    // The pipeline has done all that it can when the two are equal.
    uint64_t revision = 0;
    uint64_t settledRevision = 0;

    EngineConditions conditions;
    EngineSettings settings;
    EngineAttachments attachments;
    ComPtr<TimedTextService> timedText;

    bool wantsLoad = false;
    bool wantsRestart = false;
    bool isShutDown = false;
    std::vector<MF_MEDIA_ENGINE_EVENT> events;

    MediaDescription media;
    std::vector<bool> requestedSelection;
    MF_MEDIA_ENGINE_READY readyState = MF_MEDIA_ENGINE_READY_HAVE_NOTHING;
    MF_MEDIA_ENGINE_ERR error = MF_MEDIA_ENGINE_ERR_NOERROR;
    HRESULT extendedError = S_OK;
    int64_t positionHns = 0;
    bool isSeeking = false;
    bool isStepping = false;
    bool hasEnded = false;

    FrameSize videoSize;
    VideoFrame dueFrame;
    bool isDueFrameNew = false;
    // The frame that the last tick named, which is the one that a transfer copies.
    VideoFrame tickedFrame;

    std::vector<std::string> commands;
    std::vector<AudioPacket> audioOutput;
    int tickCount = 0;
    int transferCount = 0;
};

}  // namespace Pelora::Testing
