#pragma once

#include "renderer/Renderer.h"
#include "renderer/YuvColour.h"

namespace Pelora {

// Draws the source over the whole destination, scaled, and converted as the formats say:
//   BC3 with itself as second source     Hap's scaled YCoCg
//   BC3 with BC4                         the same, with an alpha plane
//   A8 or R8G8 with a second source      NV12 planes, in the given colour
//   R16 or R16G16 with a second source   P010 planes, in the given colour
//   BC4 into A8                          the one channel becomes alpha
//   anything else                        a plain copy
// A block-compressed source, and a pair of planes, is taken to be the destination's size padded to
// whole blocks or to whole chroma samples. On a renderer that works in linear colour the conversions
// give linear colour. Any thread; when something cannot be made, nothing is drawn.
void ConvertFormatBlit(Renderer& renderer, GpuTexture& destination, GpuTexture& source,
                       GpuTexture* secondSource, YuvColour colour = {});

// Lets go of the blit's shaders and mesh; the next blit makes them again.
void ReleaseBlitResources(Renderer& renderer);

}  // namespace Pelora
