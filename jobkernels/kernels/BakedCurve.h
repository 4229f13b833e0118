#pragma once

#include "jobkernels/kernels/Builds.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

// Interpolates between the samples; outside 0 to 1 the curve's wrap modes apply.
float SampleBakedCurve(const BakedCurve& curve, float x);

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
