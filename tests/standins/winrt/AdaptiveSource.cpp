/*
 * Stands in for the system's adaptive media source, from the playlist's address to the joined
 * bytes of its segments. Creation runs asynchronously: CreationResult fetches the playlist and its
 * variants, and leaves either a source or the status of the step that failed. DownloadSegments
 * then takes the variant of the initial bitrate and raises DownloadRequested for the key and each
 * segment, so that a handler can supply the content or an error; what it leaves open is fetched
 * with the client. Answers that a test chooses come from Script, and what the player did is noted
 * in Record.
 */
#include "tests/standins/winrt/AdaptiveSource.h"

#include "platform/MediaTime.h"
#include "platform/winrt/Activation.h"
#include "tests/standins/winrt/Buffers.h"
#include "tests/standins/winrt/HttpClient.h"
#include "tests/standins/winrt/Playlist.h"

namespace Pelora::Testing::Runtime {
namespace {

using ResourceType = AdaptiveMediaSourceResourceType;
using CreationStatus = AdaptiveMediaSourceCreationStatus;

// The event's arguments, its result and its deferral in one object.
struct DownloadRequest final
    : RuntimeObject<IAdaptiveMediaSourceDownloadRequestedEventArgs, IAdaptiveMediaSourceDownloadResult,
                    IAdaptiveMediaSourceDownloadRequestedDeferral> {
    DownloadRequest(ResourceType resourceType, std::wstring address)
        : type(resourceType), url(std::move(address)) {}

    STDMETHODIMP get_ResourceType(ResourceType* value) override { return Return(type, value); }
    STDMETHODIMP get_ResourceUri(IUriRuntimeClass** value) override { return Return(CreateUri(url), value); }
    STDMETHODIMP get_Result(IAdaptiveMediaSourceDownloadResult** value) override {
        return Return(this, value);
    }
    STDMETHODIMP GetDeferral(IAdaptiveMediaSourceDownloadRequestedDeferral** value) override {
        isDeferred = true;
        return Return(this, value);
    }
    // Download looks at the flag as soon as the event has been raised, so a handler has to
    // complete its deferral by then.
    STDMETHODIMP Complete() override { return Store(false, isDeferred); }
    STDMETHODIMP put_InputStream(IInputStream* value) override { return Store(value, stream); }
    STDMETHODIMP put_Buffer(IBuffer* value) override { return Store(value, buffer); }
    STDMETHODIMP put_ExtendedStatus(UINT32 value) override { return Store(value, extendedStatus); }

    const ResourceType type;
    const std::wstring url;
    bool isDeferred = false;
    ComPtr<IInputStream> stream;
    ComPtr<IBuffer> buffer;
    // Read as an HRESULT by Download: zero goes on, while a failure code such as 0x80070005 makes
    // it throw.
    UINT32 extendedStatus = 0;
};

struct CorrelatedTimes final : RuntimeObject<IAdaptiveMediaSourceCorrelatedTimes> {
    STDMETHODIMP get_ProgramDateTime(OptionalDateTime** value) override {
        return ReturnBoxed(Script().Get(&RuntimeScript::programDateTime), value);
    }
};

class AdaptiveSource final : public RuntimeObject<IAdaptiveMediaSource, IAdaptiveMediaSource3, IClosable> {
public:
    // The variants must not be empty. The map is sorted, so the first key is the lowest bitrate;
    // reading it from variants_ is possible because that member is declared, and so filled, before
    // initialBitrate_.
    AdaptiveSource(ComPtr<IHttpClient> client, std::map<UINT32, Playlist> variants)
        : client_(std::move(client)),
          variants_(std::move(variants)),
          initialBitrate_(variants_.begin()->first) {}

    ~AdaptiveSource() override {
        // A source that was created but never played may go without being closed.
        RequireProperUse(isClosed_ || !wasPlayed_, "an adaptive source was never closed");
    }

    Bytes DownloadSegments(const std::stop_token& stop) {
        wasPlayed_ = true;
        // The bitrate is read once, so a change during the download does not mix variants.
        const Playlist& playlist = variants_.at(initialBitrate_);
        // One key serves all segments and is requested ahead of them. An empty address means that
        // the segments are not encrypted.
        const Bytes key =
            playlist.keyUrl.empty() ? Bytes() : Download(ResourceType::Key, playlist.keyUrl, stop);
        Bytes all;
        for (const std::wstring& url : playlist.segmentUrls) {
            Bytes segment = Download(ResourceType::MediaSegment, url, stop);
            if (!playlist.keyUrl.empty()) segment = DecryptSegment(segment, key, playlist.initialVector);
            all.insert(all.end(), segment.begin(), segment.end());
        }
        return all;
    }

    STAND_IN_EVENT(DownloadRequested, DownloadRequestedHandler, downloadRequested_)
    STDMETHODIMP get_IsLive(boolean* value) override { return Return(IsLive(), value); }
    STDMETHODIMP put_InitialBitrate(UINT32 value) override {
        // Refusing unknown bitrates ensures that DownloadSegments finds a playlist for the current
        // one.
        return variants_.contains(value) ? Store(value, initialBitrate_) : E_INVALIDARG;
    }
    STDMETHODIMP GetCorrelatedTimes(IAdaptiveMediaSourceCorrelatedTimes** value) override {
        return Return(Make<CorrelatedTimes>(), value);
    }
    STDMETHODIMP Close() override { return Store(true, isClosed_); }

    STDMETHODIMP get_MinLiveOffset(OptionalTimeSpan** value) override {
        // Only a live source has a smallest offset, of one second; otherwise the answer is an
        // empty optional.
        return ReturnBoxed(IsLive() ? std::optional(TimeSpan{kHnsPerSecond}) : std::nullopt, value);
    }

    STDMETHODIMP put_DesiredLiveOffset(TimeSpan value) override {
        Record().Set(&RuntimeRecord::desiredLiveOffsetHns, value.Duration);
        return S_OK;
    }

    // No order is promised, so the largest is neither first nor last.
    STDMETHODIMP get_AvailableBitrates(BitrateList** value) override {
        std::vector<UINT32> bitrates;
        for (const auto& [bitrate, playlist] : variants_) bitrates.push_back(bitrate);
        // The map yields ascending bitrates, and the last trades places with the middle one: 100,
        // 200, 300 becomes 100, 300, 200.
        std::swap(bitrates.back(), bitrates[bitrates.size() / 2]);
        return Return(Make<FixedList<BitrateList, UINT32>>(bitrates), value);
    }

private:
    // The first variant speaks for all of them.
    bool IsLive() const { return variants_.begin()->second.isLive; }

    Bytes Download(ResourceType type, const std::wstring& url, const std::stop_token& stop) {
        const auto request = Make<DownloadRequest>(type, url);
        downloadRequested_.Raise(this, request.Get());
        RequireProperUse(!request->isDeferred, "a deferral was left open");
        // Noted before the throw below, so that a refused key leaves its status in the record too.
        if (type == ResourceType::Key) Record().Set(&RuntimeRecord::keyStatus, request->extendedStatus);
        ThrowIfFailed(static_cast<HRESULT>(request->extendedStatus));
        // A stream goes before a buffer, and a buffer before the source's own download.
        if (request->stream) return ReadToEnd(request->stream.Get(), stop);
        if (!request->buffer) return ReadContent(Fetch(client_.Get(), url, stop).Get(), stop);
        const auto bytes = ViewBytes(request->buffer.Get());
        // Copied, since the request, and with it the reference to the buffer, ends here.
        return {bytes.begin(), bytes.end()};
    }

    const ComPtr<IHttpClient> client_;
    const std::map<UINT32, Playlist> variants_;
    std::atomic<UINT32> initialBitrate_;
    std::atomic<bool> wasPlayed_ = false;
    std::atomic<bool> isClosed_ = false;
    EventSource<DownloadRequestedHandler> downloadRequested_;
};

class CreationResult final : public RuntimeObject<IAdaptiveMediaSourceCreationResult> {
public:
    CreationResult(const ComPtr<IHttpClient>& client, const std::wstring& url, const std::stop_token& stop) {
        // A throw in Open does not spoil the result object: it keeps the status set last and a
        // null source.
        GuardQuietly([&] { Open(client, url, stop); });
    }

    STDMETHODIMP get_Status(CreationStatus* value) override { return Return(status_, value); }
    STDMETHODIMP get_MediaSource(IAdaptiveMediaSource** value) override { return Return(source_, value); }

private:
    // The status is always the one to report should the next step throw.
    void Open(const ComPtr<IHttpClient>& client, const std::wstring& url, const std::stop_token& stop) {
        status_ = CreationStatus::UnsupportedManifestContentType;
        if (url.starts_with(L"file:")) return;

        status_ = CreationStatus::ManifestDownloadFailure;
        const auto response = Fetch(client.Get(), url, stop);

        status_ = CreationStatus::UnsupportedManifestContentType;
        const auto headers =
            Get(Get(response, &IHttpResponseMessage::get_Content), &IHttpContent::get_Headers);
        // Compares the end only, so both audio/mpegurl and application/x-mpegurl pass. The
        // comparison is case-sensitive.
        if (!Get(headers, &StringMap::Lookup, HString(L"Content-Type")).View().ends_with(L"mpegurl")) return;

        status_ = CreationStatus::ManifestParseFailure;
        const Playlist top = ParsePlaylist(ReadContent(response.Get(), stop), url);
        std::map<UINT32, Playlist> variants;
        // The status stays as it is throughout the loop, so a variant that cannot be downloaded is
        // also reported as a parse failure.
        for (const auto& [bitrate, variantUrl] : top.variantUrlsByBitrate) {
            variants[bitrate] =
                ParsePlaylist(ReadContent(Fetch(client.Get(), variantUrl, stop).Get(), stop), variantUrl);
        }
        // A playlist that names no variants lists the segments itself. It becomes the only
        // variant, under bitrate 0, because AdaptiveSource needs at least one.
        if (variants.empty()) variants[0] = top;
        source_ = Make<AdaptiveSource>(client, variants);
        // Comes last, so success is never reported without a source.
        status_ = CreationStatus::Success;
    }

    CreationStatus status_ = CreationStatus::UnknownFailure;
    ComPtr<AdaptiveSource> source_;
};

struct AdaptiveSourceFactory final : StaticsFactory<IAdaptiveMediaSourceStatics> {
    STDMETHODIMP CreateFromUriAsync(IUriRuntimeClass* uri, AdaptiveCreationOperation** operation) override {
        return CreateFromUriWithDownloaderAsync(uri, nullptr, operation);
    }

    STDMETHODIMP CreateFromUriWithDownloaderAsync(IUriRuntimeClass* uri, IHttpClient* client,
                                                  AdaptiveCreationOperation** operation) override {
        return StartAsync(
            operation, [held = ComPtr<IHttpClient>(client), url = ToText(uri)](const std::stop_token& stop) {
                return Make<CreationResult>(held, url, stop);
            });
    }
};

}  // namespace

ComPtr<IActivationFactory> CreateAdaptiveSourceFactory() {
    return Make<AdaptiveSourceFactory>();
}

// The cast is unchecked: the source must be one that the factory above has created.
Bytes DownloadSegments(IAdaptiveMediaSource* source, const std::stop_token& stop) {
    return static_cast<AdaptiveSource*>(source)->DownloadSegments(stop);
}

}  // namespace Pelora::Testing::Runtime
