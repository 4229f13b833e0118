#pragma once

// What Direct3D 11 allows of each DXGI format, as far as the rule checker needs it.

#include <dxgiformat.h>

#include <cstdint>

namespace Pelora::Testing::Direct3D11Formats {

// The typeless format that heads the format's group, or the format itself when it belongs to none.
// Groups are of equal bits per channel: R8G8B8A8 and B8G8R8A8 are different groups.
DXGI_FORMAT FindGroup(DXGI_FORMAT format);

// Of a texel, or of a 4x4 block of a block-compressed format; 0 for a format of planes or of texels
// that share bytes.
uint32_t CountElementBytes(DXGI_FORMAT format);

bool IsTypeless(DXGI_FORMAT format);
bool IsBlockCompressed(DXGI_FORMAT format);
bool IsDepthStencil(DXGI_FORMAT format);
bool IsVideo(DXGI_FORMAT format);

// For a view of a texture of that format: the same group, fully typed, or for a video format one of
// its planes' formats.
bool CanView(DXGI_FORMAT resource, DXGI_FORMAT view);

// Copies go between formats of one group, and between a few pairs of equal bits per texel or block.
bool CanCopy(DXGI_FORMAT destination, DXGI_FORMAT source);

// On the hardware of feature level 10 and higher.
bool CanGenerateMips(DXGI_FORMAT format);

// On a device that supports extended resource sharing.
bool CanShare(DXGI_FORMAT format);

}  // namespace Pelora::Testing::Direct3D11Formats
