/*
 * Opens and closes the media of one player. OpenMedia closes what was open, builds a fresh media
 * player and tries the URL as an adaptive stream; if the answer is no manifest, it is opened as a
 * plain file, from its URI or through an HTTP stream that can send custom headers. Each of these
 * ways leads to SetSource, which attaches the handlers before the platform gets the playback item.
 * Handlers and the pending HTTP open run through a gate made for this one open, and CloseMedia
 * closes that gate before it takes the rest down. Failures are left in lastError_.
 */
#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"

#include "PeloraVideoWinRT-Desktop/HttpRandomAccessStream.h"
#include "PeloraVideoWinRT-Desktop/HttpRequests.h"
#include "platform/winrt/Activation.h"

namespace Pelora::WinRT {
namespace {

// Anything shorter, such as a lone line break, counts as no custom headers.
constexpr size_t kShortestHeaderText = 3;

// Waits for the result, so that OpenSource can read its status at once. Without a downloader the
// platform makes the requests with a client of its own.
ComPtr<IAdaptiveMediaSourceCreationResult> CreateAdaptiveSource(IUriRuntimeClass* uri,
                                                                IHttpClient* downloader) {
    using Statics = IAdaptiveMediaSourceStatics;
    const auto factory = GetFactory(ClassName::kAdaptiveMediaSource);
    return Wait(downloader ? Get(factory, &Statics::CreateFromUriWithDownloaderAsync, uri, downloader)
                           : Get(factory, &Statics::CreateFromUriAsync, uri));
}

// With 800000, 2500000 and 1200000 on offer, the loop keeps 2500000 and sets it. An empty list
// leaves highest at 0, and then the platform's own choice stands.
void StartAtHighestBitrate(IAdaptiveMediaSource* source) {
    const auto bitrates = Get(source, &IAdaptiveMediaSource::get_AvailableBitrates);
    UINT32 highest = 0;
    for (UINT32 index = 0; index < SizeOf(bitrates); ++index)
        highest = std::max(highest, ElementAt(bitrates, index));
    if (highest > 0) Call(source, &IAdaptiveMediaSource::put_InitialBitrate, highest);
}

// The content type is read from the stream itself, because a bare stream has no file name or URI
// from which the platform could tell the format.
ComPtr<IMediaSource2> CreateSourceFromStream(const ComPtr<IRandomAccessStreamWithContentType>& stream) {
    return Get(GetFactory(ClassName::kMediaSource), &IMediaSourceStatics::CreateFromStream,
               As<IRandomAccessStream>(stream), Get(stream, &IContentTypeProvider::get_ContentType));
}

// A null field, or a key without bytes, keeps its default value, and a token that IsSendableToken
// turns down is left out without failing the call. The result is const to its holders, so handlers
// can read it without a lock.
std::shared_ptr<const Credentials> CopyCredentials(const AuthData& data) {
    auto credentials = std::make_shared<Credentials>();
    if (data.authString) credentials->authString = data.authString;
    if (data.bearerToken && IsSendableToken(data.bearerToken))
        credentials->bearerToken.emplace(data.bearerToken);
    if (data.key && data.keyLength > 0) credentials->key.assign(data.key, data.key + data.keyLength);
    return credentials;
}

}  // namespace

// This media player serves only the calls that come before the first open.
PlayerInstance::PlayerInstance() : mediaPlayer_(Activate<IMediaPlayer>(ClassName::kMediaPlayer)) {}

// True means that the open has started, not that the video can play: later failures show only in
// lastError_. A null URL still closes the current media, then returns false.
bool PlayerInstance::OpenMedia(const wchar_t* url, const wchar_t* headers, bool highestInitialBitrate,
                               bool tenBitTextures) noexcept {
    CloseMedia();
    const bool hasStarted =
        url && GuardQuietly([&] {
            const auto uri = CreateUri(url);
            // Comes before the steps below, since the handlers they attach are bound to this gate.
            // CloseMedia has already dropped the previous one.
            gate_ = std::make_shared<CallbackGate>();
            // Set before the source exists, because OnDownloadRequested reads it.
            isPresentationSecure_ = IsSecure(uri.Get());
            CreateFrameServer(tenBitTextures ? TextureFormat::Rgb10A2 : TextureFormat::Bgra8);
            OpenSource(uri, headers, highestInitialBitrate);
        });
    // Set after CloseMedia, which resets the error. What was built before the failure stays until
    // the next CloseMedia.
    if (!hasStarted) lastError_ = PlayerErrorCode::LoadFailed;
    return hasStarted;
}

void PlayerInstance::CreateFrameServer(TextureFormat textureFormat) {
    const auto player = Activate<IMediaPlayer>(ClassName::kMediaPlayer);
    {
        // Player and texture format change under one lock, so that whoever holds it cannot pair
        // the new player with the old format.
        std::lock_guard hold(frameLock_);
        mediaPlayer_ = player;
        textureFormat_ = textureFormat;
    }
    Call(player, &IMediaPlayer::put_AutoPlay, false);
    Call(player, &IMediaPlayer::put_IsLoopingEnabled, true);
    // In this mode the platform draws nothing itself and announces each frame through
    // VideoFrameAvailable, which OnMediaOpened subscribes to.
    Call(player, &IMediaPlayer5::put_IsVideoFrameServerEnabled, true);
    // Keeps the video out of the system's transport controls.
    Call(Get(player, &IMediaPlayer3::get_CommandManager), &IMediaPlaybackCommandManager::put_IsEnabled,
         false);
    Call(player, &IMediaPlayer3::put_RealTimePlayback, false);
}

void PlayerInstance::OpenSource(const ComPtr<IUriRuntimeClass>& uri, const wchar_t* headers,
                                bool highestInitialBitrate) {
    using Creation = IAdaptiveMediaSourceCreationResult;
    // A line break of "\r\n" has length 2 and yields no client, while "A:b" has length 3 and does.
    // The null check comes first because wcslen needs a real string.
    const bool hasHeaders = headers && std::wcslen(headers) >= kShortestHeaderText;
    const ComPtr<IHttpClient> client = hasHeaders ? CreateHttpClient(headers) : nullptr;
    const auto creation = CreateAdaptiveSource(uri.Get(), client.Get());

    const AdaptiveMediaSourceCreationStatus status = Get(creation, &Creation::get_Status);
    if (status == AdaptiveMediaSourceCreationStatus::Success) {
        OpenAdaptiveSource(Get(creation, &Creation::get_MediaSource), highestInitialBitrate);
    } else if (status != AdaptiveMediaSourceCreationStatus::UnsupportedManifestContentType) {
        // Other results, such as a failed manifest download, are final. The exception ends in
        // OpenMedia, which then returns false.
        throw HResultError{E_FAIL};
    } else if (hasHeaders) {
        // A source made from a URI has no way to send headers.
        pendingOpen_ = OpenHttpStreamAsync(client, uri);
    } else {
        OpenUriSource(uri);
    }
}

void PlayerInstance::OpenAdaptiveSource(const ComPtr<IAdaptiveMediaSource>& source,
                                        bool highestInitialBitrate) {
    adaptiveSource_ = source;
    // Attached before SetSource, as the first key request can come as soon as the platform starts
    // to load.
    downloadEvent_ = Subscription(source, &IAdaptiveMediaSource::add_DownloadRequested,
                                  &IAdaptiveMediaSource::remove_DownloadRequested,
                                  ThroughGate(&PlayerInstance::OnDownloadRequested));
    const auto mediaSource =
        Get(GetFactory(ClassName::kMediaSource), &IMediaSourceStatics::CreateFromAdaptiveMediaSource, source);
    // Has to precede SetSource too: the initial bitrate counts only for the start of the stream.
    if (highestInitialBitrate) StartAtHighestBitrate(source.Get());
    SetSource(mediaSource);
}

void PlayerInstance::OpenUriSource(const ComPtr<IUriRuntimeClass>& uri) {
    SetSource(Get(GetFactory(ClassName::kMediaSource), &IMediaSourceStatics::CreateFromUri, uri));
}

// After the wait the player may be gone: it is touched only inside the gate.
Async<IAsyncAction> PlayerInstance::OpenHttpStreamAsync(ComPtr<IHttpClient> client,
                                                        ComPtr<IUriRuntimeClass> uri) {
    // This copy lives in the coroutine, while gate_ is reset by CloseMedia and replaced by the
    // next open. A late answer therefore meets the gate of its own open, not that of a newer one.
    // The client and the URI are taken by value for the same reason: they must last across the
    // wait.
    const std::shared_ptr<CallbackGate> gate = gate_;
    try {
        const auto stream = co_await HttpRandomAccessStream::CreateAsync(client, uri);
        gate->Run([&] { SetSource(CreateSourceFromStream(stream)); });
    } catch (...) {
        // OpenMedia may have returned true long ago, so the error code is the only way left to
        // report this.
        gate->Run([&] { lastError_ = PlayerErrorCode::LoadFailed; });
    }
}

// The handlers are attached before put_Source, since events may follow at once on other threads.
// Their subscriptions gather in sourceEvents_, so CloseMedia can end them together.
void PlayerInstance::SetSource(const ComPtr<IMediaSource2>& source) {
    const auto listen = [this](const auto& object, auto add, auto remove, auto handler) {
        sourceEvents_.emplace_back(object, add, remove, ThroughGate(handler));
    };
    const auto session = Session();
    listen(session, &IMediaPlaybackSession::add_NaturalDurationChanged,
           &IMediaPlaybackSession::remove_NaturalDurationChanged, &PlayerInstance::OnNaturalDurationChanged);
    listen(session, &IMediaPlaybackSession::add_SeekCompleted, &IMediaPlaybackSession::remove_SeekCompleted,
           &PlayerInstance::OnSeekCompleted);
    listen(mediaPlayer_, &IMediaPlayer::add_MediaOpened, &IMediaPlayer::remove_MediaOpened,
           &PlayerInstance::OnMediaOpened);
    listen(mediaPlayer_, &IMediaPlayer::add_MediaFailed, &IMediaPlayer::remove_MediaFailed,
           &PlayerInstance::OnMediaFailed);

    const auto item =
        Get(GetFactory(ClassName::kMediaPlaybackItem), &IMediaPlaybackItemFactory::Create, source);
    {
        // Published before put_Source, so that a handler asking for tracks finds the item. The
        // lock covers the assignment alone, not the platform calls around it.
        std::lock_guard hold(tracksLock_);
        item_ = item;
    }
    listen(item, &IMediaPlaybackItem::add_VideoTracksChanged, &IMediaPlaybackItem::remove_VideoTracksChanged,
           &PlayerInstance::OnVideoTracksChanged);
    listen(item, &IMediaPlaybackItem::add_AudioTracksChanged, &IMediaPlaybackItem::remove_AudioTracksChanged,
           &PlayerInstance::OnAudioTracksChanged);
    listen(item, &IMediaPlaybackItem::add_TimedMetadataTracksChanged,
           &IMediaPlaybackItem::remove_TimedMetadataTracksChanged,
           &PlayerInstance::OnTimedMetadataTracksChanged);
    Call(mediaPlayer_, &IMediaPlayerSource2::put_Source, As<IMediaPlaybackSource>(item));
}

// No lock is held while the gate or the platform waits for a handler, since that handler may need it.
void PlayerInstance::CloseMedia() noexcept {
    // First of all steps, so that handlers are shut out before the player, item and source they
    // use go away.
    if (gate_) gate_->Close();
    gate_.reset();
    CancelQuietly(pendingOpen_.Get());
    pendingOpen_.Reset();
    frameEvent_ = {};
    downloadEvent_ = {};
    sourceEvents_.clear();

    // Precedes the closing of source and player, because deselecting the text track still talks to
    // the item's track list.
    DropItem();
    CloseQuietly(adaptiveSource_.Get());
    adaptiveSource_.Reset();
    DropMediaPlayer();
    // The event that ends a seek can no longer arrive, so the flag would otherwise carry over to
    // the next media.
    isSeeking_ = false;
    lastError_ = PlayerErrorCode::None;
}

void PlayerInstance::DropItem() noexcept {
    // Guarded, so that a platform error neither leaves this noexcept method nor skips the steps
    // below.
    GuardQuietly([&] { DeselectTextTrack(); });
    SetPendingCue({});
    currentCue_ = {};
    // Taken only now, since DeselectTextTrack takes the same lock itself.
    std::lock_guard hold(tracksLock_);
    item_.Reset();
}

void PlayerInstance::DropMediaPlayer() noexcept {
    ComPtr<IMediaPlayer> player;
    {
        std::lock_guard hold(frameLock_);
        // The swap leaves null behind, so the next holder of frameLock_ finds no player rather
        // than one that is being closed.
        player.Swap(mediaPlayer_);
        hasTwoEyes_ = false;
    }
    CloseQuietly(player.Get());
}

// Null clears the credentials. CloseMedia does not touch them, so they can be stored before an
// open and hold for later ones. The copying is done before the lock is taken.
void PlayerInstance::StoreAuthData(const AuthData* data) {
    auto credentials = data ? CopyCredentials(*data) : nullptr;
    std::lock_guard hold(flagsLock_);
    credentials_ = std::move(credentials);
}

// A video that plays without ever showing a frame has failed, though the platform would not say so.
void PlayerInstance::OnMediaOpened() {
    const bool isListening = GuardQuietly([&] {
        frameEvent_ = Subscription(mediaPlayer_, &IMediaPlayer5::add_VideoFrameAvailable,
                                   &IMediaPlayer5::remove_VideoFrameAvailable,
                                   ThroughGate(&PlayerInstance::OnVideoFrameAvailable));
    });
    if (!isListening) lastError_ = PlayerErrorCode::LoadFailed;
}

// Errors other than a decoding error, for instance a network error, count as a failed load.
void PlayerInstance::OnMediaFailed(IMediaPlayer*, IMediaPlayerFailedEventArgs* failure) {
    const bool isDecodingError =
        Get(failure, &IMediaPlayerFailedEventArgs::get_Error) == MediaPlayerError::DecodingError;
    lastError_ = isDecodingError ? PlayerErrorCode::DecodeFailed : PlayerErrorCode::LoadFailed;
}

void PlayerInstance::OnDownloadRequested(IAdaptiveMediaSource*, DownloadRequest* request) {
    // Manifests and segments go their normal way; only key requests are answered here.
    if (Get(request, &DownloadRequest::get_ResourceType) != AdaptiveMediaSourceResourceType::Key) return;
    std::unique_lock hold(flagsLock_);
    // The shared pointer keeps these credentials alive even if StoreAuthData replaces them
    // meanwhile. The lock is released before the answer, so that a slow key request does not hold
    // up cues and change flags.
    const auto credentials = credentials_;
    hold.unlock();
    if (credentials) AnswerKeyRequest(request, *credentials, isPresentationSecure_, gate_->Closing());
}

}  // namespace Pelora::WinRT
