// variant: NotchBitfield cs_5_0

// Blocks have luma indices of different widths and are packed without gaps, so a block's place depends
// on all before it in its row. One group finds them for one row and stores each block's bits in a texel.

#include "NotchFrame.hlsli"

RWTexture2D<uint2> RWBitfieldTexture : register(u0);

static const uint kGroupSize = 64;

groupshared uint bitPositions[kGroupSize];  // first the blocks' sizes

[numthreads(kGroupSize, 1, 1)]
void main(uint3 group : SV_GroupID, uint thread : SV_GroupIndex) {
    uint nextPosition = 8 * OutputByteStream[LumaRowDataOffset + group.x];  // kept up by thread 0
    for (uint chunkStart = 0; chunkStart < NumBlocksX; chunkStart += kGroupSize) {
        const uint2 block = uint2(chunkStart + thread, group.x);
        const bool isInRow = block.x < NumBlocksX;
        bitPositions[thread] = isInRow ? 4 * Sum(GetIndexWidths(LoadLumaControl(block))) : 0;

        GroupMemoryBarrierWithGroupSync();
        if (thread == 0) {
            for (uint index = 0; index < kGroupSize; ++index) {
                const uint size = bitPositions[index];
                bitPositions[index] = nextPosition;
                nextPosition += size;
            }
        }
        GroupMemoryBarrierWithGroupSync();

        if (isInRow) {
            const uint position = bitPositions[thread];
            const uint first = LumaBitsOffset() + position / 32;
            const uint3 words =
                uint3(OutputByteStream[first], OutputByteStream[first + 1], OutputByteStream[first + 2]);
            RWBitfieldTexture[block] =
                uint2(ShiftOut(words.xy, position % 32), ShiftOut(words.yz, position % 32));
        }
    }
}
