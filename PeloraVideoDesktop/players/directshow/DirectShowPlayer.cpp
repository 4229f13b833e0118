#include "PeloraVideoDesktop/players/directshow/DirectShowPlayer.h"

#include "PeloraVideoDesktop/players/directshow/AudioLevels.h"
#include "renderer/UnityGraphics.h"

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

// After a failed pause the frame sink may wait for a frame that never comes.
constexpr LONG kSettleMilliseconds = 1000;

bool HasDirect3DRenderer() {
    const std::shared_ptr<Renderer> renderer = GetUnityRenderer();
    return renderer &&
           (renderer->Kind() == RendererKind::Direct3D11 || renderer->Kind() == RendererKind::Direct3D12);
}

}  // namespace

template <class AddSource>
bool DirectShowPlayer::OpenGraph(AddSource&& addSource) {
    graphOptions_.sink.hasExtendedFormats = HasDirect3DRenderer();
    auto graph = MakeUnique<PlaybackGraph>(graphOptions_);
    if (!graph || !graph->CreateGraph() || !addSource(*graph) || !graph->BuildRenderChains()) return false;
    graph_ = std::move(graph);
    // A new graph starts at full volume.
    if (isMuted_) {
        ApplyVolume();
    } else {
        volume_ = 1.0f;
    }
    Pause();
    if (state_ != State_Paused) {
        graph_.reset();
        return false;
    }
    hasVideo_ = graph_->Sink() && presenter_.Attach(*graph_->Sink(), pictureOptions_);
    ReadVideoProperties();
    return true;
}

bool DirectShowPlayer::OpenMemory(SourceBuffer bytes) {
    return bytes && OpenGraph([&](PlaybackGraph& graph) { return graph.AddMemorySource(bytes); });
}

bool DirectShowPlayer::OpenSource(const wchar_t* path) {
    Close();
    return path && OpenGraph([&](PlaybackGraph& graph) { return graph.AddFileSource(path); });
}

bool DirectShowPlayer::OpenSourceFromBuffer(const uint8_t* data, uint32_t size) {
    Close();
    return data && size > 0 && OpenMemory(MakeShared<SourceBuffer::element_type>(data, data + size));
}

bool DirectShowPlayer::StartOpenSourceFromBuffer(uint64_t totalSize) {
    Close();
    if (totalSize > 0) chunkBuffer_ = MakeShared<SourceBuffer::element_type>(totalSize);
    return chunkBuffer_ != nullptr;
}

bool DirectShowPlayer::AddChunkToSourceBuffer(const uint8_t* data, uint64_t length, uint64_t offset) {
    if (!data || !chunkBuffer_) return false;
    if (offset > chunkBuffer_->size() || length > chunkBuffer_->size() - offset) return false;
    std::copy_n(data, length, chunkBuffer_->data() + offset);
    return true;
}

bool DirectShowPlayer::EndOpenSourceFromBuffer() {
    if (!OpenMemory(chunkBuffer_)) return false;
    chunkBuffer_.reset();
    return true;
}

// The render thread is let off first, so that it does not wait while the graph stops.
void DirectShowPlayer::Close() {
    presenter_.Detach();
    videoTracks_ = {};
    audioTracks_ = {};
    graph_.reset();
    chunkBuffer_.reset();
    error_.Clear();
    state_ = State_Stopped;
    hasVideo_ = false;
    durationSeconds_ = 0.0;
    hasReachedEnd_ = false;
    isLooping_ = false;
}

void DirectShowPlayer::AddPreferredFilter(const wchar_t* friendlyName) {
    if (friendlyName) graphOptions_.preferredFilters.emplace_back(friendlyName);
}

// The picture's own properties are the presenter's, which follows them on the render thread.
void DirectShowPlayer::ReadVideoProperties() {
    durationSeconds_ = GetDuration();
    ScanTracks();
}

void DirectShowPlayer::Play() {
    if (!graph_ || state_ == State_Running || FAILED(graph_->Control().Run())) return;
    state_ = State_Running;
    presenter_.SetWaitingAfterPlay(true);
}

void DirectShowPlayer::Pause() {
    if (!graph_ || state_ == State_Paused) return;
    if (FAILED(graph_->Control().Pause())) {
        OAFilterState reached = State_Stopped;
        graph_->Control().GetState(kSettleMilliseconds, &reached);
        return;
    }
    state_ = State_Paused;
    presenter_.SetWaitingAfterPlay(false);
}

void DirectShowPlayer::Update() {
    if (!graph_) return;
    if (const HRESULT error = graph_->TakeStreamError(); FAILED(error))
        error_.Report(PlayerErrorCode::LoadFailed, error);
    if (presenter_.TakeFormatChange()) ReadVideoProperties();
    if (!isLooping_) return;
    durationSeconds_ = GetDuration();
    if (IsPlaying() && IsFinished()) SeekTo(0.0, false);
}

void DirectShowPlayer::ExtractFrame() {
    ServeExtraction([&] { Render(true); });
}

double DirectShowPlayer::GetDuration() {
    if (!graph_) return 0.0;
    REFTIME seconds = 0.0;
    const ComPtr<IMediaPosition> position = graph_->QueryPosition();
    if (!position || FAILED(position->get_Duration(&seconds))) seconds = 0.0;
    LONGLONG durationHns = 0;
    const bool asksSeeking = seconds <= 0.0 || seconds > durationSeconds_;
    if (asksSeeking && graph_->Seeking().GetDuration(&durationHns) == S_OK)
        return ConvertHnsToSeconds(durationHns);
    return seconds;
}

// Some sources learn their duration only as they play, so one that was unknown is asked for again.
double DirectShowPlayer::ReadKnownDuration() {
    if (durationSeconds_ <= 0.0) durationSeconds_ = GetDuration();
    return durationSeconds_;
}

double DirectShowPlayer::GetCurrentTime() {
    LONGLONG positionHns = 0;
    if (!graph_ || FAILED(graph_->Seeking().GetCurrentPosition(&positionHns))) return 0.0;
    const double seconds = ConvertHnsToSeconds(positionHns);
    const double durationSeconds = ReadKnownDuration();
    return durationSeconds > 0.0 ? std::min(seconds, durationSeconds) : seconds;
}

// The clock reaches the end before a decoder that holds frames back has let go of the last ones. Some
// graphs report the position as 0 once every renderer has reached the end, so reaching it is kept.
bool DirectShowPlayer::IsFinished() {
    const double durationSeconds = ReadKnownDuration();
    if (durationSeconds > 0.0 && GetCurrentTime() >= durationSeconds) hasReachedEnd_ = true;
    return hasReachedEnd_ && presenter_.HasShownLastFrame();
}

void DirectShowPlayer::SeekTo(double seconds, bool fast) {
    if (!graph_) return;
    IMediaSeeking& seeking = graph_->Seeking();
    LONGLONG targetHns = ConvertSecondsToHns(seconds + 0.5 / kHnsPerSecond);
    LONGLONG positionHns = 0;
    if (SUCCEEDED(seeking.GetCurrentPosition(&positionHns)) && positionHns == targetHns) return;

    FrameSink* sink = graph_->Sink();
    if (sink) sink->BeginSeek(targetHns);
    const DWORD flags = AM_SEEKING_AbsolutePositioning | (fast ? AM_SEEKING_SeekToKeyFrame : 0);
    const HRESULT result = seeking.SetPositions(&targetHns, flags, nullptr, AM_SEEKING_NoPositioning);
    if (sink) sink->EndSeek(SUCCEEDED(result));
    if (SUCCEEDED(result)) hasReachedEnd_ = false;
}

void DirectShowPlayer::SetPlaybackRate(float rate) {
    if (graph_) graph_->Seeking().SetRate(rate);
}

float DirectShowPlayer::GetPlaybackRate() {
    double rate = 1.0;
    return graph_ && SUCCEEDED(graph_->Seeking().GetRate(&rate)) ? static_cast<float>(rate) : 1.0f;
}

void DirectShowPlayer::SetMuted(bool muted) {
    if (std::exchange(isMuted_, muted) != muted) ApplyVolume();
}

void DirectShowPlayer::SetVolume(float volume) {
    if (!graph_) return;
    volume_ = volume;
    if (!isMuted_) ApplyVolume();
}

void DirectShowPlayer::ApplyVolume() {
    if (graph_) graph_->Audio().put_Volume(isMuted_ ? kSilentLevel : ConvertVolumeToLevel(volume_));
}

void DirectShowPlayer::SetBalance(float balance) {
    if (graph_) graph_->Audio().put_Balance(ConvertBalanceToLevel(balance));
}

void DirectShowPlayer::ScanTracks() {
    if (HasAudio()) audioTracks_ = TrackList(graph_->Source(), MEDIATYPE_Audio);
    if (hasVideo_) videoTracks_ = TrackList(graph_->Source(), MEDIATYPE_Video);
    haveTracksChanged_ = true;
}

TrackList* DirectShowPlayer::FindTracks(TrackType type) {
    if (type == TrackType::Video) return &videoTracks_;
    return type == TrackType::Audio ? &audioTracks_ : nullptr;
}

int32_t DirectShowPlayer::GetTrackCount(TrackType type) {
    const TrackList* tracks = FindTracks(type);
    return tracks ? tracks->Count() : 0;
}

bool DirectShowPlayer::GetTrackInfo(TrackType type, int32_t index, TrackInfo& info) {
    const TrackList* tracks = FindTracks(type);
    if (!tracks) return false;
    info.id = index;
    info.isActive = index == tracks->ActiveIndex();
    return tracks->GetStreamInfo(index, info.name, info.language);
}

bool DirectShowPlayer::SetActiveTrack(TrackType type, int32_t index) {
    TrackList* tracks = FindTracks(type);
    return tracks && tracks->EnableStream(index);
}

}  // namespace Quen::DirectShow
