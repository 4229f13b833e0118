#include "tests/standins/mediaengine/EngineState.h"

#include "platform/MediaTime.h"

namespace Pelora::Testing {

void EngineState::Touch() {
    ++revision;
    changed.notify_all();
}

void EngineState::Raise(MF_MEDIA_ENGINE_EVENT event) {
    events.push_back(event);
    Touch();
}

void EngineState::BeginLoad() {
    if (IsLoaded()) Raise(MF_MEDIA_ENGINE_EVENT_EMPTIED);
    wantsLoad = true;
    readyState = MF_MEDIA_ENGINE_READY_HAVE_NOTHING;
    error = MF_MEDIA_ENGINE_ERR_NOERROR;
    media = {};
    videoSize = {};
    dueFrame = {};
    positionHns = 0;
    isSeeking = isStepping = hasEnded = isDueFrameNew = conditions.isStarved = false;
    settings.rate = settings.defaultRate;
    Raise(MF_MEDIA_ENGINE_EVENT_LOADSTART);
}

void EngineState::BeginSeek(int64_t targetHns) {
    Reposition(targetHns);
    isSeeking = true;
    Raise(MF_MEDIA_ENGINE_EVENT_SEEKING);
}

void EngineState::Reposition(int64_t targetHns) {
    positionHns = std::clamp<int64_t>(targetHns, 0, media.isLive ? INT64_MAX : media.durationHns);
    wantsRestart = true;
    hasEnded = false;
    Touch();
}

void EngineState::Play() {
    if (hasEnded && settings.rate >= 0) BeginSeek(0);
    if (!std::exchange(settings.isPaused, false)) return;
    Raise(MF_MEDIA_ENGINE_EVENT_PLAY);
    if (readyState >= MF_MEDIA_ENGINE_READY_HAVE_FUTURE_DATA) Raise(MF_MEDIA_ENGINE_EVENT_PLAYING);
}

void EngineState::Pause() {
    if (!std::exchange(settings.isPaused, true)) Raise(MF_MEDIA_ENGINE_EVENT_PAUSE);
}

void EngineState::Fail(MF_MEDIA_ENGINE_ERR code, HRESULT extendedCode) {
    error = code;
    extendedError = extendedCode;
    isSeeking = isStepping = false;
    Raise(MF_MEDIA_ENGINE_EVENT_ERROR);
}

bool EngineState::IsClockMoving() const {
    return readyState == MF_MEDIA_ENGINE_READY_HAVE_ENOUGH_DATA && !settings.isPaused && !isSeeking &&
           !hasEnded && !conditions.isStarved && error == MF_MEDIA_ENGINE_ERR_NOERROR;
}

void EngineState::MoveClock(double seconds) {
    if (!IsClockMoving()) return;
    positionHns = std::max<int64_t>(positionHns + std::llround(seconds * settings.rate * kHnsPerSecond), 0);
    Touch();
}

bool EngineState::SupportsRate(double rate) const {
    return !IsLoaded() || ((rate >= 0 || media.canReverse) && std::abs(rate) <= media.fastestRate);
}

std::optional<size_t> EngineState::FindSelectedStream(bool (*isWanted)(IMFMediaType*)) const {
    for (size_t index = 0; index < media.streams.size(); ++index) {
        if (settings.selection[index] && isWanted(media.streams[index].type.Get())) return index;
    }
    return std::nullopt;
}

}  // namespace Pelora::Testing
