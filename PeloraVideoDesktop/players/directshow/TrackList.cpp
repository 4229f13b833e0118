/*
 * Lists a source's streams of one major type and switches between them. The callers' index counts
 * only streams of that type, while IAMStreamSelect numbers all of them, and ForEachStream is where
 * the two meet. Of the streams themselves only the count and the active index are kept, so each
 * lookup walks them afresh.
 */
#include "PeloraVideoDesktop/players/directshow/TrackList.h"

#include "platform/directshow/MediaType.h"

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

constexpr int kLocaleNameCapacity = 128;

}  // namespace

// The visitor gets each stream of our type with its index among them.
template <class Visitor>
void TrackList::ForEachStream(Visitor&& visit) const {
    DWORD streamCount = 0;
    if (!selector_ || FAILED(selector_->Count(&streamCount))) return;
    int32_t index = 0;
    for (LONG number = 0; static_cast<DWORD>(number) < streamCount; ++number) {
        AM_MEDIA_TYPE* type = nullptr;
        DWORD flags = 0;
        LCID locale = 0;
        wchar_t* name = nullptr;
        if (selector_->Info(number, &type, &flags, &locale, nullptr, &name, nullptr, nullptr) != S_OK)
            continue;
        Stream stream = {number, flags != 0, locale, TaskMemory<wchar_t>(name)};
        // In a source with video, audio, subtitles and audio, the audio streams have the numbers 1
        // and 3 and get the indices 0 and 1.
        if (MediaType::Adopt(type).majortype == majorType_) visit(index++, stream);
    }
}

TrackList::TrackList(IBaseFilter* source, const GUID& majorType)
    : selector_(QueryAs<IAMStreamSelect>(source)), majorType_(majorType), count_(1) {
    // Each match overwrites the count, so the last one leaves the total; without a match the 1
    // stands.
    ForEachStream([&](int32_t index, const Stream&) { count_ = index + 1; });
    // -1 when no listed stream is enabled; without a selector it stays 0.
    if (selector_) activeIndex_ = FindEnabledStream();
}

int32_t TrackList::FindEnabledStream() const {
    int32_t found = -1;
    ForEachStream([&](int32_t index, const Stream& stream) {
        if (found < 0 && stream.isEnabled) found = index;
    });
    return found;
}

std::optional<TrackList::Stream> TrackList::FindStream(int32_t wanted) const {
    std::optional<Stream> found;
    ForEachStream([&](int32_t index, Stream& stream) {
        if (index == wanted) found = std::move(stream);
    });
    return found;
}

bool TrackList::GetStreamInfo(int32_t index, std::wstring& name, std::wstring& language) const {
    if (!selector_) return index >= 0 && index < count_;
    const std::optional<Stream> stream = FindStream(index);
    if (!stream) return false;
    if (stream->name) name = stream->name.get();
    wchar_t localeName[kLocaleNameCapacity];
    // A locale of 0x0409 gives en-US; 0 or a failed conversion leaves the language as it was.
    if (stream->locale != 0 && LCIDToLocaleName(stream->locale, localeName, kLocaleNameCapacity, 0) > 0) {
        language = localeName;
    }
    return true;
}

bool TrackList::EnableStream(int32_t index) {
    const std::optional<Stream> stream = index < count_ ? FindStream(index) : std::nullopt;
    // Streams are only found through selector_, so it is not null once there is one.
    if (!stream || selector_->Enable(stream->number, AMSTREAMSELECTENABLE_ENABLE) != S_OK) return false;
    activeIndex_ = index;
    return true;
}

}  // namespace Quen::DirectShow
