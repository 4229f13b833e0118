/*
 * Counts, describes and selects the tracks of the open item, and collects change flags for the
 * caller. The public queries check Item() first and answer 0, nothing or false when no media is
 * open. Video and audio share the templates below, while text tracks have methods of their own
 * because their list mixes several kinds. Flags gather in pendingChanges_ from any thread until
 * LatchChanges moves them, together with the cue text, into a copy that stays the same until the
 * next latch.
 */
#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"

#include "platform/MediaTime.h"

namespace Pelora::WinRT {
namespace {

// Serves video and audio alike, since both lists implement ISingleSelectMediaTrackList.
template <class List>
int32_t SelectedIndex(const ComPtr<List>& list) {
    return Get(list, &ISingleSelectMediaTrackList::get_SelectedIndex);
}

template <class Track, class List>
std::optional<TrackInfo> Describe(const ComPtr<List>& list, int32_t index) {
    const auto track = FindElement(list, index);
    if (!track) return std::nullopt;
    return TrackInfo{index, index == SelectedIndex(list), std::wstring(Get(track, &Track::get_Name).View()),
                     std::wstring(Get(track, &IMediaTrack::get_Language).View())};
}

template <class List>
bool Select(const ComPtr<List>& list, int32_t index) {
    // An index without a track is refused before the platform sees it, so -1 cannot switch video
    // or audio off as it does text.
    if (!FindElement(list, index)) return false;
    Call(list, &ISingleSelectMediaTrackList::put_SelectedIndex, index);
    // Read back, so that true means the platform has really taken the selection.
    return SelectedIndex(list) == index;
}

// Null when there is no such track, or nothing is known of its encoding.
template <class Track, class List>
auto FindEncoding(const ComPtr<List>& list, int32_t index) {
    const auto track = FindElement(list, index);
    return track ? Get(track, &Track::GetEncodingProperties) : nullptr;
}

template <class Encoding>
int32_t ReadNumber(const ComPtr<Encoding>& encoding, HRESULT (Encoding::*getter)(UINT32*)) {
    return static_cast<int32_t>(Get(encoding, getter));
}

}  // namespace

// The returned pointer holds its own reference, so the item outlives a DropItem on another thread
// for as long as the caller needs it.
ComPtr<IMediaPlaybackItem> PlayerInstance::Item() const {
    std::lock_guard hold(tracksLock_);
    return item_;
}

int32_t PlayerInstance::GetTrackCount(TrackType type) const {
    if (!Item()) return 0;
    switch (type) {
    case TrackType::Video: return static_cast<int32_t>(SizeOf(VideoTracks()));
    case TrackType::Audio: return static_cast<int32_t>(SizeOf(AudioTracks()));
    // Counts text tracks only, which matches the positions that GetTrackInfo accepts for this
    // type.
    case TrackType::Text: return static_cast<int32_t>(ListTextTracks().size());
    }
    // Reached when a number cast to TrackType names none of the three types.
    return 0;
}

// For text, the index is a position and the id in the result is a list index. With one data track
// ahead of a subtitle, index 0 yields id 1, and SetActiveTrack needs that 1.
std::optional<TrackInfo> PlayerInstance::GetTrackInfo(TrackType type, int32_t index) const {
    if (!Item()) return std::nullopt;
    switch (type) {
    case TrackType::Video: return GetVideoTrackInfo(index);
    case TrackType::Audio: return GetAudioTrackInfo(index);
    case TrackType::Text: return GetTextTrackInfo(index);
    }
    return std::nullopt;
}

std::optional<TrackInfo> PlayerInstance::GetVideoTrackInfo(int32_t index) const {
    return Describe<IVideoTrack>(VideoTracks(), index);
}

std::optional<TrackInfo> PlayerInstance::GetAudioTrackInfo(int32_t index) const {
    return Describe<IAudioTrack>(AudioTracks(), index);
}

bool PlayerInstance::SetActiveTrack(TrackType type, int32_t index) {
    // The outermost lock: Item() and the text methods take tracksLock_ inside it, and
    // SetPendingCue takes flagsLock_. Keep this order, frameLock_ before tracksLock_ before
    // flagsLock_, or two threads can block each other.
    std::lock_guard hold(frameLock_);
    if (!Item()) return false;
    switch (type) {
    case TrackType::Video: return SelectVideoTrack(index);
    case TrackType::Audio: return SelectAudioTrack(index);
    case TrackType::Text: return SelectTextTrack(index);
    }
    return false;
}

bool PlayerInstance::SelectVideoTrack(int32_t index) {
    return Select(VideoTracks(), index);
}

bool PlayerInstance::SelectAudioTrack(int32_t index) {
    return Select(AudioTracks(), index);
}

std::optional<VideoTrackInfo> PlayerInstance::GetActiveVideoTrackInfo() const {
    if (!Item()) return std::nullopt;
    const auto tracks = VideoTracks();
    const int32_t index = SelectedIndex(tracks);
    const auto encoding = FindEncoding<IVideoTrack>(tracks, index);
    // Also the way out when no track is selected, because the index is then -1 and finds nothing.
    if (!encoding) return std::nullopt;
    // The platform gives the rate as a fraction, such as 30000 over 1001 for about 29.97 frames a
    // second, so both parts are read.
    const auto rate = Get(encoding, &IVideoEncodingProperties::get_FrameRate);
    return VideoTrackInfo{.index = index,
                          .width = ReadNumber(encoding, &IVideoEncodingProperties::get_Width),
                          .height = ReadNumber(encoding, &IVideoEncodingProperties::get_Height),
                          .frameRate = ConvertRatioToFrameRate(Get(rate, &IMediaRatio::get_Numerator),
                                                               Get(rate, &IMediaRatio::get_Denominator)),
                          .bitrate = ReadNumber(encoding, &IVideoEncodingProperties::get_Bitrate)};
}

std::optional<AudioTrackInfo> PlayerInstance::GetActiveAudioTrackInfo() const {
    if (!Item()) return std::nullopt;
    const auto tracks = AudioTracks();
    const int32_t index = SelectedIndex(tracks);
    const auto encoding = FindEncoding<IAudioTrack>(tracks, index);
    if (!encoding) return std::nullopt;
    return AudioTrackInfo{.index = index,
                          .channelCount = ReadNumber(encoding, &IAudioEncodingProperties::get_ChannelCount),
                          .sampleRate = ReadNumber(encoding, &IAudioEncodingProperties::get_SampleRate),
                          .bitsPerSample = ReadNumber(encoding, &IAudioEncodingProperties::get_BitsPerSample),
                          .bitrate = ReadNumber(encoding, &IAudioEncodingProperties::get_Bitrate)};
}

void PlayerInstance::MarkChanged(PlayerChangeFlags flag) {
    std::lock_guard hold(flagsLock_);
    // Adds to the flags already waiting, so events between two latches do not overwrite each
    // other.
    pendingChanges_ |= flag;
}

// Text and flags move under one lock, so a latched cue flag comes with its text. If flags 1 and 2
// are pending, 3 is latched and 0 stays behind; a change that arrives afterwards waits for the
// next call.
void PlayerInstance::LatchChanges() {
    std::lock_guard hold(flagsLock_);
    currentCue_ = pendingCue_;
    latchedChanges_ = std::exchange(pendingChanges_, 0);
}

}  // namespace Pelora::WinRT
