/*
 * Presents the script's tracks as the track lists of a playback item and raises the events about
 * them. PublishTracks copies the script, puts new lists in place and then announces the kinds that
 * have tracks. EnterCues later passes a span of time to the metadata tracks, which raise their own
 * cue events. The lists sit behind a lock but are handed out as counted references, so a caller's
 * list stays intact when the item replaces its own.
 */
#include "tests/standins/winrt/PlaybackItem.h"

#include "platform/MediaTime.h"

namespace Pelora::Testing::Runtime {
namespace {

// A track and its encoding properties in one object.
template <class... Interfaces>
class Track : public RuntimeObject<IMediaTrack, Interfaces...> {
public:
    explicit Track(ScriptedTrack script) : script_(std::move(script)) {}

    STDMETHODIMP get_Language(HSTRING* value) override { return Return(HString(script_.language), value); }
    STDMETHODIMP get_Name(HSTRING* value) override { return Return(HString(script_.name), value); }

protected:
    const ScriptedTrack script_;
};

// The frame rate is this object too, so a pointer to the ratio or to the encoding properties keeps
// the whole track alive.
struct VideoTrack final : Track<IVideoTrack, IVideoEncodingProperties, IMediaRatio> {
    using Track::Track;
    STDMETHODIMP GetEncodingProperties(IVideoEncodingProperties** value) override {
        return Return(this, value);
    }
    STDMETHODIMP get_Bitrate(UINT32* value) override { return Return(script_.bitrate, value); }
    STDMETHODIMP get_Width(UINT32* value) override { return Return(script_.width, value); }
    STDMETHODIMP get_Height(UINT32* value) override { return Return(script_.height, value); }
    STDMETHODIMP get_FrameRate(IMediaRatio** value) override { return Return(this, value); }
    STDMETHODIMP get_Numerator(UINT32* value) override { return Return(script_.frameRateNumerator, value); }
    STDMETHODIMP get_Denominator(UINT32* value) override {
        return Return(script_.frameRateDenominator, value);
    }
};

struct AudioTrack final : Track<IAudioTrack, IAudioEncodingProperties> {
    using Track::Track;
    STDMETHODIMP GetEncodingProperties(IAudioEncodingProperties** value) override {
        return Return(this, value);
    }
    STDMETHODIMP get_Bitrate(UINT32* value) override { return Return(script_.bitrate, value); }
    STDMETHODIMP get_ChannelCount(UINT32* value) override { return Return(script_.channelCount, value); }
    STDMETHODIMP get_SampleRate(UINT32* value) override { return Return(script_.sampleRate, value); }
    STDMETHODIMP get_BitsPerSample(UINT32* value) override { return Return(script_.bitsPerSample, value); }
};

struct TextLine final : RuntimeObject<ITimedTextLine> {
    explicit TextLine(const std::wstring& line) : text(line) {}
    STDMETHODIMP get_Text(HSTRING* value) override { return Return(text, value); }

    const HString text;
};

// Keeps the order of the descriptions, so a track has the same index in its list as in the script.
template <class Object, class Interface, class Description>
std::vector<ComPtr<Interface>> MakeEach(const std::vector<Description>& descriptions) {
    std::vector<ComPtr<Interface>> objects;
    for (const Description& description : descriptions) objects.emplace_back(Make<Object>(description));
    return objects;
}

// The event's arguments and the cue in one object.
struct Cue final : RuntimeObject<IMediaCueEventArgs, IMediaCue, ITimedTextCue> {
    // The lines are built once, so repeated calls of get_Lines give the same list.
    explicit Cue(const ScriptedCue& cue)
        : lines(Make<FixedList<TimedTextLineList, ITimedTextLine*>>(
              MakeEach<TextLine, ITimedTextLine>(cue.lines))) {}
    STDMETHODIMP get_Cue(IMediaCue** value) override { return Return(this, value); }
    STDMETHODIMP get_Lines(TimedTextLineList** value) override { return Return(lines, value); }

    const ComPtr<TimedTextLineList> lines;
};

// Starts out disabled, so a track raises no cue until SetPresentationMode gives it another mode.
struct MetadataTrack final : Track<ITimedMetadataTrack, ITimedMetadataTrack2> {
    using Track::Track;
    STAND_IN_EVENT(CueEntered, CueHandler, cueEntered)
    STAND_IN_EVENT(TrackFailed, TrackFailedHandler, trackFailed)
    STDMETHODIMP get_TimedMetadataKind(TimedMetadataKind* value) override {
        return Return(script_.kind, value);
    }

    void EnterCues(int64_t fromHns, int64_t toHns) {
        for (const ScriptedCue& cue : script_.cues) {
            // A cue at 2 s starts at 20,000,000. The span (10,000,000, 20,000,000] enters it and
            // the next one, (20,000,000, 30,000,000], does not, so adjoining spans raise it once.
            // A cue at 0 needs a span that begins below 0.
            const int64_t startHns = ConvertSecondsToHns(cue.startSeconds);
            // The mode is read again for each cue, so a handler that disables the track also stops
            // the cues left in this span.
            if (mode == TimedMetadataTrackPresentationMode::Disabled || startHns <= fromHns ||
                startHns > toHns)
                continue;
            // The cue is released after the handlers return, unless one of them took a reference.
            cueEntered.Raise(this, Make<Cue>(cue).Get());
            // Counted after the handlers have returned, so a test that sees the new count knows
            // that they are done with this cue. The count rises even when no handler is
            // registered.
            Record().With([](RuntimeRecord& record) { ++record.cueEventCount; });
        }
    }

    // Atomic because one thread may set the mode while the player's thread enters cues.
    std::atomic<TimedMetadataTrackPresentationMode> mode = TimedMetadataTrackPresentationMode::Disabled;
    EventSource<CueHandler> cueEntered{RuntimeStep::CueEvent};
    EventSource<TrackFailedHandler> trackFailed;
};

template <class List>
class SelectableList final : public FixedList<List, IMediaTrack*, ISingleSelectMediaTrackList> {
public:
    using FixedList<List, IMediaTrack*, ISingleSelectMediaTrackList>::FixedList;

    STDMETHODIMP get_SelectedIndex(INT32* value) override { return Return(selected_.load(), value); }
    STDMETHODIMP put_SelectedIndex(INT32 value) override {
        // With two tracks, -1, 0 and 1 pass, where -1 selects none. The signed size matters:
        // against an unsigned one, -1 would turn into a huge number.
        RequireProperUse(value >= -1 && value < std::ssize(this->elements_), "no such track");
        return Store(value, selected_);
    }

private:
    // The base class has already filled elements_ when this runs. The first track starts out
    // selected, or -1 stands for an empty list.
    std::atomic<INT32> selected_ = this->elements_.empty() ? -1 : 0;
};

struct PlaybackItemFactory final : StaticsFactory<IMediaPlaybackItemFactory> {
    STDMETHODIMP Create(IMediaSource2* source, IMediaPlaybackItem** item) override {
        // The cast is valid only for a MediaSource made by this DLL, as no query checks the type.
        return source ? Return(Make<PlaybackItem>(static_cast<MediaSource*>(source)), item) : E_POINTER;
    }
};

}  // namespace

// Stays outside the unnamed namespace because the header declares this name for PlaybackItem.
// Inside, it would be a different class.
class MetadataTrackList final
    : public FixedList<TimedMetadataTrackList, ITimedMetadataTrack*, IMediaPlaybackTimedMetadataTrackList> {
public:
    using FixedList::FixedList;

    STDMETHODIMP SetPresentationMode(UINT32 index, TimedMetadataTrackPresentationMode mode) override {
        RequireProperUse(index < elements_.size(), "no such track");
        return Store(mode, At(index).mode);
    }

    void EnterCues(int64_t fromHns, int64_t toHns) {
        for (size_t index = 0; index < elements_.size(); ++index) At(index).EnterCues(fromHns, toHns);
    }

private:
    // The cast holds because MakeLists fills this list with MetadataTrack objects alone.
    MetadataTrack& At(size_t index) { return *static_cast<MetadataTrack*>(elements_[index].Get()); }
};

// An empty script gives empty lists instead of null pointers, so the getters and EnterCues work
// before the tracks are published.
PlaybackItem::PlaybackItem(ComPtr<MediaSource> source) : source_(std::move(source)) {
    MakeLists({});
}

// Defined here because the header knows MetadataTrackList by name only, and releasing the list
// needs the complete class.
PlaybackItem::~PlaybackItem() = default;

void PlaybackItem::MakeLists(const RuntimeScript& script) {
    // One lock covers all three, so no reader comes between the replacements. Selections,
    // presentation modes and cue handlers belong to the old objects and are not carried over.
    lists_.With([&](Lists& lists) {
        lists.video =
            Make<SelectableList<VideoTrackList>>(MakeEach<VideoTrack, IMediaTrack>(script.videoTracks));
        lists.audio =
            Make<SelectableList<AudioTrackList>>(MakeEach<AudioTrack, IMediaTrack>(script.audioTracks));
        lists.metadata =
            Make<MetadataTrackList>(MakeEach<MetadataTrack, ITimedMetadataTrack>(script.metadataTracks));
    });
}

void PlaybackItem::PublishTracks() {
    // The lists and the events below work from one copy, so they agree even if the test changes
    // the script meanwhile. The script's lock is also free while handlers run.
    const RuntimeScript script = Script().With([](const RuntimeScript& current) { return current; });
    MakeLists(script);
    const auto change = Make<RuntimeObject<IVectorChangedEventArgs>>();
    // The new lists must be in place first, since a handler may read them during the event. A kind
    // with several tracks still raises a single event.
    if (!script.videoTracks.empty()) videoTracksChanged_.Raise(this, change.Get());
    if (!script.audioTracks.empty()) audioTracksChanged_.Raise(this, change.Get());
    if (!script.metadataTracks.empty()) metadataTracksChanged_.Raise(this, change.Get());
}

void PlaybackItem::EnterCues(int64_t fromHns, int64_t toHns) {
    // Get returns a counted reference and releases the lock. The list thus survives a replacement
    // during the call, and cue handlers can use the item's getters without a deadlock.
    lists_.Get(&Lists::metadata)->EnterCues(fromHns, toHns);
}

HRESULT PlaybackItem::get_AudioTracks(AudioTrackList** value) {
    return Return(lists_.Get(&Lists::audio), value);
}

HRESULT PlaybackItem::get_VideoTracks(VideoTrackList** value) {
    return Return(lists_.Get(&Lists::video), value);
}

HRESULT PlaybackItem::get_TimedMetadataTracks(TimedMetadataTrackList** value) {
    return Return(lists_.Get(&Lists::metadata), value);
}

ComPtr<IActivationFactory> CreatePlaybackItemFactory() {
    return Make<PlaybackItemFactory>();
}

}  // namespace Pelora::Testing::Runtime
