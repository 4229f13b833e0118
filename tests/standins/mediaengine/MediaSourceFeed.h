#pragma once

#include "tests/standins/mediaengine/SampleFeed.h"

namespace Pelora::Testing {

// Drives a media source as the platform's session does, and shuts it down at the end.
std::unique_ptr<SampleFeed> MakeMediaSourceFeed(ComPtr<IMFMediaSource> source);

// The oldest queued event, or null. An event that reports a failure is thrown.
ComPtr<IMFMediaEvent> PollEvent(IMFMediaEventGenerator* generator, MediaEventType& type);

// Tells a source or a transform the rate, if it cares.
void AnnounceRate(IUnknown* component, double rate);

}  // namespace Pelora::Testing
