/*
 * Builds a DirectShow graph that leads one source to a frame sink, an audio renderer or both, and
 * takes it apart again. Building goes by trial: the video helpers add a filter, ask the capture
 * graph builder to connect the chain, and remove what did not help before the next try.
 * CreateGraph must come first and a source second, since Render starts from source_.
 * BuildRenderChains turns to the source's video outputs before any audio, because the audio steps
 * look at sink_ and demultiplexer_ to see what the video attempt left behind.
 */
#include "PeloraVideoDesktop/players/directshow/PlaybackGraph.h"

#include "PeloraVideoDesktop/mp4demux/Mpeg4Demultiplexor.h"
#include "PeloraVideoDesktop/players/directshow/CMemReader.h"

#include <dmo.h>
#include <dmodshow.h>
#include <wmcodecdsp.h>

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

constexpr wchar_t kDemultiplexerName[] = L"Ormund-MPEG4";
constexpr wchar_t kAudioRendererName[] = L"AudioRender";

// A source that does its own parsing and is trusted with files that have no video.
constexpr CLSID kSplitterSourceClass = {
    0xB98D13E7, 0x55DB, 0x4385, {0xA3, 0x3D, 0x09, 0xFD, 0x1B, 0xA2, 0x63, 0x38}};

bool IsUsableSource(IBaseFilter* source) {
    CLSID classId = GUID_NULL;
    source->GetClassID(&classId);
    if (classId == CLSID_AsyncReader || classId == kSplitterSourceClass) return true;
    // A source with nothing but audio outputs is turned down here, and AddFileSource then reads
    // the file through CLSID_AsyncReader instead.
    const SourceOutputKinds kinds = GetSourceOutputKinds(source);
    return kinds.hasVideo || kinds.hasStream;
}

bool IsAudioFile(const GUID& subtype) {
    return subtype == MEDIASUBTYPE_WAVE || subtype == MEDIASUBTYPE_PCM || subtype == MEDIASUBTYPE_AU ||
           subtype == MEDIASUBTYPE_AIFF || subtype == MEDIASUBTYPE_MPEG1Audio;
}

}  // namespace

// StopWhenReady is no use before a Stop, and leaves a thread of the system walking the filters while
// they are being removed.
PlaybackGraph::~PlaybackGraph() {
    // Without control_, CreateGraph did not get far enough for filters to be added, and graph_ may
    // be null.
    if (!control_) return;
    control_->Stop();
    RemoveAllFilters();
}

// Somebody else may hold on to the graph; our filters must go now, because the library may be next.
void PlaybackGraph::RemoveAllFilters() {
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph_->EnumFilters(&filters))) return;
    // A pause that failed half-way has left filters active in a graph that counts as stopped, and those
    // cannot be disconnected. The sink goes first, since it holds up the threads of the others.
    if (sink_) sink_->Stop();
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, &filter, nullptr) == S_OK) filter->Stop();

    // Removing a filter puts the enumerator out of step with the graph, so each removal starts
    // again from the front. The loop still ends, since the graph shrinks each time and a filter
    // that will not go is stepped over.
    filters->Reset();
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        if (SUCCEEDED(graph_->RemoveFilter(filter.Get()))) filters->Reset();
    }
}

bool PlaybackGraph::CreateGraph() {
    builder_ = CreateInstance<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, CLSCTX_INPROC);
    graph_ = CreateInstance<IGraphBuilder>(CLSID_FilterGraph, CLSCTX_INPROC);
    control_ = QueryAs<IMediaControl>(graph_);
    seeking_ = QueryAs<IMediaSeeking>(graph_);
    audio_ = QueryAs<IBasicAudio>(graph_);
    // The builder would otherwise make a graph of its own at the first RenderStream.
    return builder_ && control_ && seeking_ && audio_ && SUCCEEDED(builder_->SetFiltergraph(graph_.Get()));
}

ComPtr<IMediaPosition> PlaybackGraph::QueryPosition() const {
    return QueryAs<IMediaPosition>(graph_);
}

HRESULT PlaybackGraph::TakeStreamError() const {
    const auto events = QueryAs<IMediaEvent>(graph_);
    HRESULT error = S_OK;
    LONG code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    // A timeout of 0 makes GetEvent return at once when the queue is empty. Of several errors the
    // last one is kept.
    while (events && events->GetEvent(&code, &first, &second, 0) == S_OK) {
        const bool isError =
            code == EC_ERRORABORT || code == EC_STREAM_ERROR_STOPPED || code == EC_STREAM_ERROR_STILLPLAYING;
        if (isError && FAILED(static_cast<HRESULT>(first))) error = static_cast<HRESULT>(first);
        // Some events carry allocated parameters, so each one that is read has to be given back.
        events->FreeEventParams(code, first, second);
    }
    return error;
}

bool PlaybackGraph::AddFileSource(const wchar_t* path) {
    if (SUCCEEDED(graph_->AddSourceFilter(path, L"QuenFileSource", &source_))) {
        if (IsUsableSource(source_.Get())) return true;
        Remove(source_.Get());
    }
    // The reader hands out raw bytes, so the graph has to find a parser for them. It loads the
    // file before it joins the graph, so a file that will not open leaves nothing behind to
    // remove.
    const ComPtr<IBaseFilter> reader = CreateFilter(CLSID_AsyncReader);
    const auto file = QueryAs<IFileSourceFilter>(reader);
    source_ = file && SUCCEEDED(file->Load(path, nullptr)) ? Add(reader, path) : nullptr;
    return source_.Get() != nullptr;
}

bool PlaybackGraph::AddMemorySource(SourceBuffer bytes) {
    const MediaType type(MEDIATYPE_Stream, MEDIASUBTYPE_Avi);
    source_ = Add(MakeCom<CMemReader>(std::move(bytes), type), L"MemoryReader");
    return source_.Get() != nullptr;
}

bool PlaybackGraph::BuildRenderChains() {
    const SourceOutputKinds kinds = GetSourceOutputKinds(source_.Get());
    if (kinds.hasVideo) ConnectVideoSink(kinds);
    if (kinds.hasStream) {
        const GUID subtype = GetStreamSubtype(source_.Get());
        if (subtype == MEDIATYPE_Midi) {
            hasAudio_ = ConnectMidiRenderer(true);
        } else if (IsAudioFile(subtype)) {
            hasAudio_ = ConnectAudioRenderer(true);
        } else if (!sink_) {
            ConnectVideoSink(kinds);
        }
    }
    if (!hasAudio_) hasAudio_ = ConnectAudioChain(kinds);
    return sink_ || hasAudio_;
}

// sink_ stays set only when a chain reaches it, which is what BuildRenderChains, ConnectAudioChain
// and Sink() go by. The preferred filters have their turn in the listed order, then the graph gets
// a free choice.
bool PlaybackGraph::ConnectVideoSink(SourceOutputKinds kinds) {
    sink_ = MakeCom<FrameSink>(options_.sink);
    if (Add(sink_, L"QuenFrameSinkRender")) {
        for (const std::wstring& name : options_.preferredFilters) {
            if (RenderThroughPreferredFilter(name, kinds)) return true;
        }
        if (RenderVideoStream(nullptr, kinds)) return true;
        Remove(sink_.Get());
    }
    sink_.Reset();
    return false;
}

bool PlaybackGraph::RenderThroughPreferredFilter(const std::wstring& name, SourceOutputKinds kinds) {
    ComPtr<IBaseFilter> filter = FindFilterByFriendlyName(name);
    if (!filter && name == kDemultiplexerName) filter = Mp4::Mpeg4Demultiplexor::CreateInstance();
    if (!Add(filter, name.c_str())) return false;
    if (RenderVideoStream(filter.Get(), kinds)) return true;
    // Left in the graph, it would still steer the attempts that follow.
    Remove(filter.Get());
    return false;
}

// The graph tries the filters that it already holds before any other, so adding one steers it.
bool PlaybackGraph::RenderVideoStream(IBaseFilter* intermediate, SourceOutputKinds kinds) {
    const auto attempt = [&] {
        return (kinds.hasVideo && Render(MEDIATYPE_Video, intermediate, sink_.Get())) ||
               (kinds.hasStream && Render(MEDIATYPE_Stream, intermediate, sink_.Get()));
    };
    if (attempt()) return true;
    // The helpers pile up: first none, then the converter, then converter and demultiplexer. A
    // source with both kinds of output can thus take up to six Render calls. On success the
    // helpers stay in the graph.
    const ComPtr<IBaseFilter> converter = AddColourConverter();
    if (converter && attempt()) return true;
    demultiplexer_ = AddDemultiplexer();
    if (demultiplexer_ && attempt()) return true;

    Remove(demultiplexer_.Get());
    // A set demultiplexer_ would keep ConnectAudioRenderer from trying one of its own.
    demultiplexer_.Reset();
    Remove(converter.Get());
    return false;
}

ComPtr<IBaseFilter> PlaybackGraph::AddColourConverter() {
    const ComPtr<IBaseFilter> filter = CreateFilter(CLSID_DMOWrapperFilter);
    const auto wrapper = QueryAs<IDMOWrapperFilter>(filter);
    if (wrapper && SUCCEEDED(wrapper->Init(CLSID_CColorConvertDMO, DMOCATEGORY_VIDEO_EFFECT))) {
        return Add(filter, L"Color Converter DMO");
    }
    return Add(CreateFilter(CLSID_Colour), L"Color Converter");
}

ComPtr<IBaseFilter> PlaybackGraph::AddDemultiplexer() {
    return Add(Mp4::Mpeg4Demultiplexor::CreateInstance(), kDemultiplexerName);
}

bool PlaybackGraph::ConnectAudioChain(SourceOutputKinds kinds) {
    if (HasOutputOfType(source_.Get(), MEDIATYPE_Audio) && ConnectAudioRenderer(false)) return true;
    if (HasOutputOfType(source_.Get(), MEDIATYPE_Midi) && ConnectMidiRenderer(false)) return true;
    return !sink_ && ConnectAudioRenderer(kinds.hasStream);
}

bool PlaybackGraph::ConnectAudioRenderer(bool useStream) {
    ComPtr<IBaseFilter> renderer = FindAudioRendererByName(options_.audioDeviceName);
    if (!renderer) renderer = CreateFilter(CLSID_DSoundRender);
    if (!Add(renderer, kAudioRendererName)) return false;

    const GUID& majorType = useStream ? MEDIATYPE_Stream : MEDIATYPE_Audio;
    if (Render(majorType, nullptr, renderer.Get())) return true;
    // It was in the graph for the attempt just made, so a second one would change nothing.
    if (demultiplexer_) return false;
    demultiplexer_ = AddDemultiplexer();
    if (demultiplexer_ && Render(majorType, nullptr, renderer.Get())) return true;
    Remove(demultiplexer_.Get());
    demultiplexer_.Reset();
    return false;
}

bool PlaybackGraph::ConnectMidiRenderer(bool useStream) {
    const ComPtr<IBaseFilter> renderer = Add(CreateFilter(CLSID_AVIMIDIRender), kAudioRendererName);
    return renderer && Render(useStream ? MEDIATYPE_Stream : MEDIATYPE_Midi, nullptr, renderer.Get());
}

bool PlaybackGraph::Render(const GUID& majorType, IBaseFilter* intermediate, IBaseFilter* renderer) {
    // The null category means that the source's pins are chosen by major type alone. Partial
    // success codes count as success.
    return SUCCEEDED(builder_->RenderStream(nullptr, &majorType, source_.Get(), intermediate, renderer));
}

ComPtr<IBaseFilter> PlaybackGraph::Add(ComPtr<IBaseFilter> filter, const wchar_t* name) {
    // A name already in use is no failure: AddFilter makes up another and returns a success code.
    return filter && SUCCEEDED(graph_->AddFilter(filter.Get(), name)) ? filter : nullptr;
}

void PlaybackGraph::Remove(IBaseFilter* filter) {
    if (filter) graph_->RemoveFilter(filter);
}

}  // namespace Quen::DirectShow
