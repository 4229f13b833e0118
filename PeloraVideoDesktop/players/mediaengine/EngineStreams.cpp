/*
 * Finds the engine's streams of one major type and lets callers query and select them by position.
 * The constructor maps positions to engine indices once, and the other methods go through that
 * map. The engine pointer holds no reference, so an instance must not outlive its engine.
 */
#include "PeloraVideoDesktop/players/mediaengine/EngineStreams.h"

#include "platform/MediaTime.h"
#include "platform/PropVariant.h"

namespace Quen::Win8MediaFoundationEngine {

using Pelora::PropVariant;

EngineStreams::EngineStreams(IMFMediaEngineEx* engine, const GUID& majorType) : engine_(engine) {
    DWORD count = 0;
    if (!engine_ || FAILED(engine_->GetNumberOfStreams(&count))) return;
    for (DWORD index = 0; index < count; ++index) {
        PropVariant type;
        if (FAILED(engine_->GetStreamAttribute(index, MF_MT_MAJOR_TYPE, &type))) continue;
        // With video, audio, audio in the engine and audio asked for, the list is 1, 2, so
        // position 0 means engine stream 1.
        if (type.vt == VT_CLSID && *type.puuid == majorType) engineIndices_.push_back(index);
    }
}

int32_t EngineStreams::GetSelectedStream() const {
    for (int32_t position = 0; position < CountStreams(); ++position) {
        if (IsSelected(position)) return position;
    }
    return -1;
}

bool EngineStreams::GetStreamInfo(int32_t position, Pelora::TrackInfo& info) const {
    if (position < 0 || position >= CountStreams()) return false;
    info = {.id = position,
            .name = ReadText(position, MF_SD_STREAM_NAME),
            .language = ReadText(position, MF_SD_LANGUAGE)};
    return true;
}

bool EngineStreams::SelectStream(int32_t position) {
    if (position < -1 || position >= CountStreams()) return false;
    bool hasChanged = false;
    for (int32_t other = 0; other < CountStreams(); ++other) {
        const bool isWanted = other == position;
        // Streams already as wanted are left alone, so choosing the one that is already the sole
        // selection applies nothing and returns false.
        if (IsSelected(other) == isWanted) continue;
        engine_->SetStreamSelection(engineIndices_[other], isWanted);
        hasChanged = true;
    }
    // The selections made above take effect only with this call.
    return hasChanged && SUCCEEDED(engine_->ApplyStreamSelections());
}

float EngineStreams::QueryVideoFrameRate() const {
    const int32_t position = GetSelectedStream();
    PropVariant rate;
    if (position < 0 ||
        FAILED(engine_->GetStreamAttribute(engineIndices_[position], MF_MT_FRAME_RATE, &rate)))
        return 0;
    // The ratio is packed into 64 bits, numerator in the high half: 30000 over 1001 gives about
    // 29.97.
    return rate.vt == VT_UI8 ? Pelora::ConvertRatioToFrameRate(rate.uhVal.HighPart, rate.uhVal.LowPart) : 0;
}

bool EngineStreams::IsSelected(int32_t position) const {
    BOOL isSelected = FALSE;
    // A failed query counts as not selected. The position is not checked here, so callers must
    // pass one within range.
    return SUCCEEDED(engine_->GetStreamSelection(engineIndices_[position], &isSelected)) && isSelected;
}

std::wstring EngineStreams::ReadText(int32_t position, const GUID& attribute) const {
    PropVariant text;
    const bool isPresent = SUCCEEDED(engine_->GetStreamAttribute(engineIndices_[position], attribute, &text));
    return isPresent && text.vt == VT_LPWSTR && text.pwszVal ? text.pwszVal : L"";
}

}  // namespace Quen::Win8MediaFoundationEngine
