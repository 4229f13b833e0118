#pragma once

#include "tests/directshow/ScriptedSource.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {

// Connects a scripted source to a renderer in a real graph; the test changes their states itself.
class FilterTest : public ::testing::Test {
protected:
    FilterTest() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~FilterTest() override { StopFilters(); }

    HRESULT Connect(BaseFilter* renderer, std::vector<MediaType> offers) {
        StopFilters();
        downstream_ = renderer;
        graph_ = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
        source_ = MakeCom<ScriptedSource>(std::move(offers));
        RETURN_IF_FAILED(graph_->AddFilter(source_.Get(), L"source"));
        RETURN_IF_FAILED(graph_->AddFilter(renderer, L"renderer"));
        RETURN_IF_FAILED(graph_->ConnectDirect(&source_->Output(), renderer->GetPin(0), nullptr));
        return source_->Pause();
    }

    ComPtr<IGraphBuilder> graph_;
    ComPtr<ScriptedSource> source_;

private:
    // A graph cannot let go of filters that are active.
    void StopFilters() {
        if (downstream_) downstream_->Stop();
        if (source_) source_->Stop();
    }

    ComPtr<BaseFilter> downstream_;
};

}  // namespace Pelora::Testing
