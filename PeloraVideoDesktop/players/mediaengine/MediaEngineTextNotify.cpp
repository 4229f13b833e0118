/*
 * Turns timed text events into one pending record that is collected by polling. Cue and
 * NoteTracksChanged write the record and TakeChanges empties it, all under mutex_. A later cue
 * event replaces the text of an earlier one, so several events between two polls leave just the
 * last text.
 */
#include "PeloraVideoDesktop/players/mediaengine/MediaEngineTextNotify.h"

#include <cstring>
#include <utility>

namespace Quen::Win8MediaFoundationEngine {
namespace {

std::wstring ReadBinaryAsText(IMFTimedTextCue& cue) {
    ComPtr<IMFTimedTextBinary> binary;
    const BYTE* bytes = nullptr;
    DWORD byteCount = 0;
    if (FAILED(cue.GetData(&binary)) || !binary || FAILED(binary->GetData(&bytes, &byteCount)) || !bytes)
        return {};
    // Rounds down to whole characters: 7 bytes give 3, and the copy below takes 6 bytes.
    std::wstring text(byteCount / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes, text.size() * sizeof(wchar_t));
    return text;
}

std::wstring ReadCueText(IMFTimedTextCue& cue) {
    const MF_TIMED_TEXT_TRACK_KIND kind = cue.GetCueKind();
    const bool isForReading =
        kind == MF_TIMED_TEXT_TRACK_KIND_SUBTITLES || kind == MF_TIMED_TEXT_TRACK_KIND_CAPTIONS;
    // Subtitles and captions are read from their lines alone; other kinds begin with their binary
    // data.
    std::wstring text = isForReading ? std::wstring() : ReadBinaryAsText(cue);
    for (DWORD index = 0; index < cue.GetLineCount(); ++index) {
        ComPtr<IMFTimedTextFormattedText> line;
        wchar_t* characters = nullptr;
        if (FAILED(cue.GetLine(index, &line)) || !line || FAILED(line->GetText(&characters)) || !characters)
            continue;
        // Frees the string that GetText allocated at the end of each pass.
        const Pelora::TaskMemory<wchar_t> owner(characters);
        text.append(index == 0 ? L"" : L"\n\r").append(characters);
    }
    return text;
}

}  // namespace

MediaEngineTextNotify::Changes MediaEngineTextNotify::TakeChanges() {
    std::lock_guard hold(mutex_);
    return std::exchange(changes_, {});
}

void MediaEngineTextNotify::Cue(MF_TIMED_TEXT_CUE_EVENT event, double, IMFTimedTextCue* cue) {
    const bool shows =
        cue && event != MF_TIMED_TEXT_CUE_EVENT_INACTIVE && event != MF_TIMED_TEXT_CUE_EVENT_CLEAR;
    std::wstring text;
    // Read before locking, so that mutex_ is not held during calls on the cue. A failure by
    // exception leaves the text empty.
    if (shows) Pelora::GuardQuietly([&] { text = ReadCueText(*cue); });

    std::lock_guard hold(mutex_);
    // Set also when a cue ends, so that the empty text clears the old one.
    changes_.hasCueChanged = true;
    changes_.cueText = std::move(text);
}

void MediaEngineTextNotify::NoteTracksChanged() {
    std::lock_guard hold(mutex_);
    changes_.haveTracksChanged = true;
}

}  // namespace Quen::Win8MediaFoundationEngine
