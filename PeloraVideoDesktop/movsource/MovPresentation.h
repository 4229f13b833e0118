#pragma once

// Describes a parsed file to Media Foundation.

#include "PeloraVideoDesktop/movsource/MovParser.h"
#include "platform/MediaFoundation.h"

namespace Quen::MediaSources {

// The average rate. Fails below one frame a second.
HRESULT GetFrameRate(const MovTrack& track, UINT32& numerator, UINT32& denominator);

// The first two tracks that can be served, both selected. A stream's identifier is its track's.
HRESULT CreatePresentationDescriptor(const MovParser& parser,
                                     ComPtr<IMFPresentationDescriptor>& presentation);

}  // namespace Quen::MediaSources
