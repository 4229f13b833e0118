#pragma once

#include "PeloraVideoDesktop/players/directshow/CMemStream.h"
#include "PeloraVideoDesktop/players/directshow/FilterSearch.h"
#include "PeloraVideoDesktop/players/directshow/FrameSink.h"

#include <string>
#include <vector>

namespace Quen::DirectShow {

struct GraphOptions {
    FrameSink::Options sink;
    // Friendly names of filters to try between the source and the frame sink, in this order.
    std::vector<std::wstring> preferredFilters;
    // Part of an audio renderer's name; empty for the default device.
    std::wstring audioDeviceName;
};

// The filter graph of one open: builds it, and takes it apart on destruction. Game thread only.
class PlaybackGraph {
public:
    explicit PlaybackGraph(GraphOptions options) : options_(std::move(options)) {}
    ~PlaybackGraph();

    // In this order, with one of the two sources; the first failure ends the open.
    bool CreateGraph();
    bool AddFileSource(const wchar_t* path);
    bool AddMemorySource(SourceBuffer bytes);
    bool BuildRenderChains();

    IMediaControl& Control() const { return *control_.Get(); }
    IMediaSeeking& Seeking() const { return *seeking_.Get(); }
    IBasicAudio& Audio() const { return *audio_.Get(); }
    ComPtr<IMediaPosition> QueryPosition() const;
    IBaseFilter* Source() const { return source_.Get(); }
    // The error with which a filter stopped a stream since the last call, S_OK when none did. Takes
    // every event of the graph.
    HRESULT TakeStreamError() const;

    // Null without video.
    FrameSink* Sink() const { return sink_.Get(); }
    bool HasAudio() const { return hasAudio_; }

private:
    bool ConnectVideoSink(SourceOutputKinds kinds);
    bool RenderThroughPreferredFilter(const std::wstring& name, SourceOutputKinds kinds);
    bool RenderVideoStream(IBaseFilter* intermediate, SourceOutputKinds kinds);
    ComPtr<IBaseFilter> AddColourConverter();
    ComPtr<IBaseFilter> AddDemultiplexer();
    bool ConnectAudioChain(SourceOutputKinds kinds);
    bool ConnectAudioRenderer(bool useStream);
    bool ConnectMidiRenderer(bool useStream);

    bool Render(const GUID& majorType, IBaseFilter* intermediate, IBaseFilter* renderer);
    // The filter itself, or null when it is null or the graph refuses it.
    ComPtr<IBaseFilter> Add(ComPtr<IBaseFilter> filter, const wchar_t* name);
    void Remove(IBaseFilter* filter);
    void RemoveAllFilters();

    const GraphOptions options_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<ICaptureGraphBuilder2> builder_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaSeeking> seeking_;
    ComPtr<IBasicAudio> audio_;
    ComPtr<IBaseFilter> source_;
    ComPtr<IBaseFilter> demultiplexer_;  // when a retry added it
    ComPtr<FrameSink> sink_;
    bool hasAudio_ = false;
};

}  // namespace Quen::DirectShow
