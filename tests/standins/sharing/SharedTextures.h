#pragma once

// Stands in for what Wine lacks: textures shared between devices through NT handles, and their keyed
// mutexes. Each device gets a texture of its own, and the pixels move from the device that made the
// texture to those that opened it at the hand-over, and only then:
//   - for a texture with a keyed mutex, from the maker's ReleaseSync to the other's AcquireSync;
//   - otherwise at a Flush of the maker's context.
// An unbalanced acquire or release fails the running test. As on Windows, AcquireSync answers
// WAIT_TIMEOUT when its wait runs out and WAIT_ABANDONED once the mutex is abandoned, and neither
// acquires the mutex.

#include "tests/support/Texels.h"

#include <functional>

namespace Pelora::Testing::SharedTextures {

// Hooks the tables that every Direct3D 11 device of the process shares with this one.
void Install(ID3D11Device* anyDevice);

// Whether the texture's own device holds the texture's keyed mutex now.
bool HoldsKeyedMutex(ID3D11Texture2D* texture);

// Fails the test when the texture is guarded by a keyed mutex that its device does not hold.
void ExpectReadable(ID3D11Texture2D* texture);

// As when a device is lost while it holds the keyed mutex: from now on every acquisition of the
// texture's mutex, on any device, answers WAIT_ABANDONED. A device that holds it may still release it.
void Abandon(ID3D11Texture2D* texture);

// Runs the work with every hand-over held back. The engine reads a picture that is handed over by a
// flush alone while the other device may be writing the next one into it. On Windows that tears a
// frame at worst; here the copy that stands in for the other device's writing would meet the engine's
// read on the Direct3D 12 checker and be taken for a fault of the plugin's.
void WithoutHandOvers(const std::function<void()>& work);

// How many shared textures somebody still holds, over all devices.
int CountLive();

// For an opener that is no Direct3D 11 device. Create makes its texture from the original's
// description and returns a reference to it; upload is given every mip level at each hand-over.
using Upload = std::function<void(IUnknown* texture, const std::vector<Texels>& levels)>;
HRESULT Open(HANDLE handle, const std::function<IUnknown*(const D3D11_TEXTURE2D_DESC&)>& create,
             Upload upload, REFIID id, void** out);

}  // namespace Pelora::Testing::SharedTextures
