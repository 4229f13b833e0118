/*
 * Provokes four faults in the use of Direct3D 12 and expects the device and command contexts to
 * report them as non-fatal test failures with known text. Two contexts on separate queues share
 * one device and a few 16-byte buffers. The steps must keep their order, since later ones reuse
 * buffers that earlier ones recorded.
 */
#include "renderer/d3d12/CommandContext.h"
#include "renderer/d3d12/NativeObjects.h"
#include "tests/host/EngineDevice.h"

#include <gtest/gtest-spi.h>

namespace Pelora::Testing {
namespace {

using namespace Direct3D12;

// Every other Direct3D 12 test relies on these faults being noticed.
TEST(Direct3D12Validation, NoticesWhatWindowsDriversPunish) {
    const auto engine = CreateEngineDevice12();
    const auto device = QueryAs<ID3D12Device>(engine->Native());
    const auto source = MakeBuffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, 16);
    const auto otherSource = MakeBuffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, 16);
    const auto target = MakeBuffer(device.Get(), D3D12_HEAP_TYPE_DEFAULT, 16);
    auto readBack = MakeBuffer(device.Get(), D3D12_HEAP_TYPE_READBACK, 16);
    CommandContext context;
    CommandContext onOtherQueue;
    for (CommandContext* each : {&context, &onOtherQueue}) {
        // A zeroed description asks for a direct queue, as D3D12_COMMAND_LIST_TYPE_DIRECT is 0.
        const D3D12_COMMAND_QUEUE_DESC direct = {};
        ComPtr<ID3D12CommandQueue> queue;
        device->CreateCommandQueue(&direct, IID_PPV_ARGS(queue.GetAddressOf()));
        ASSERT_TRUE(each->Create(device.Get(), queue.Get()));
    }

    context.Open()->CopyResource(target.Get(), source.Get());
    EXPECT_NONFATAL_FAILURE(context.Finish(), "used in the wrong state");

    const D3D12_RESOURCE_BARRIER barrier = {
        .Transition = {target.Get(), 0, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COMMON}};
    context.Open()->ResourceBarrier(1, &barrier);
    EXPECT_NONFATAL_FAILURE(context.Submit(), "before-state");

    onOtherQueue.Open()->CopyResource(readBack.Get(), source.Get());
    onOtherQueue.Submit();
    // Copying from otherSource leaves the read-back buffer as the one resource that both queues
    // touch.
    context.Open()->CopyResource(readBack.Get(), otherSource.Get());
    EXPECT_NONFATAL_FAILURE(context.Finish(), "another queue has unfinished work");
    // Without this wait the other queue's copy could still be pending and blur the release check
    // below.
    onOtherQueue.Wait();

    context.Open()->CopyResource(readBack.Get(), source.Get());
    EXPECT_NONFATAL_FAILURE(readBack.Reset(), "released while a command list needs it");
}

}  // namespace
}  // namespace Pelora::Testing
