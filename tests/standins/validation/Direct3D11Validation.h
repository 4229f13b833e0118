#pragma once

// Stands in for the strictness of Windows, which Wine lacks: the running test fails on a Direct3D 11
// call that the documentation forbids (Direct3D11Rules.h lists them). A failing call is refused as
// Windows refuses it: a creation or a map answers E_INVALIDARG, and a copy or an update is dropped.
//
// Multithread protection is modelled as Windows has it: off until the device is told otherwise. A
// mapped texture's rows are handed out longer than its texels need, as Windows may hand them out.

#include "tests/standins/validation/Direct3D11Rules.h"

#include <d3d11.h>

namespace Pelora::Testing::Direct3D11Validation {

using Direct3D11Rules::Rule;

// Whether the device of a texture made with a keyed mutex holds that mutex now. Wine has no keyed
// mutexes: whoever stands in for them knows.
using KeyedMutexHolding = bool (*)(ID3D11Texture2D* texture);

// Hooks the tables that every Direct3D 11 device of the process shares with this one. The first call
// counts; a stand-in that hooks the same methods goes on top, and is checked in what it calls.
void Install(ID3D11Device* anyDevice, KeyedMutexHolding holdsKeyedMutex);

enum class Verdict {
    Fail,  // the default for every rule
    Warn,  // printed, and the call goes through
};

// Only for a rule that the documentation does not state outright; false for the others.
bool SetVerdict(Rule rule, Verdict verdict);

// While one lives, breaches are collected here instead of failing the test.
class Breaches {
public:
    Breaches();
    ~Breaches();
    Breaches(const Breaches&) = delete;
    Breaches& operator=(const Breaches&) = delete;

    // Since the last call, in order.
    Direct3D11Rules::Findings Take();
};

}  // namespace Pelora::Testing::Direct3D11Validation
