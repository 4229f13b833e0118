// variant: NotchColour cs_5_0
// variant: NotchColourAlpha cs_5_0 ALPHA

// One group decodes an area, and each of its threads 2 x 2 pixels, which share a block and a chroma cell.

#include "NotchFrame.hlsli"

Texture2D<uint2> BitfieldTexture : register(t1);
RWTexture2D<unorm float4> RWResultOutputTexture : register(u0);

uint2 LoadPair(uint offset) {
    return uint2(OutputByteStream[offset], OutputByteStream[offset + 1]);
}

float DecodeLuma(uint control, uint2 bits, uint2 pixelInBlock) {
    const uint4 widths = GetIndexWidths(control);
    const uint4 rows = uint4(0, 1, 2, 3);
    const uint width = Sum(rows == pixelInBlock.y ? widths : 0);
    const uint rowStart = 4 * Sum(rows < pixelInBlock.y ? widths : 0);
    const uint largestIndex = (1u << width) - 1;
    const uint index = ShiftOut(bits, rowStart + pixelInBlock.x * width) & largestIndex;
    return lerp(control & 4095, (control >> 12) & 4095, float(index) / largestIndex) / 4095;
}

// 4 x 4 chroma samples, each one of four steps between two endpoints.
struct ChromaCell {
    uint2 words;        // the endpoints as Cb, Cr, Cb, Cr; the indices
    uint spacingShift;  // the samples lie 1 << this pixels apart
};

ChromaCell MakeChromaCell(uint offset, uint spacingShift) {
    ChromaCell cell = {LoadPair(offset), spacingShift};
    return cell;
}

// An area is one cell, or four quadrants of which each is one cell or four.
ChromaCell FindChromaCell(uint area, uint2 pixelInArea) {
    const uint start = ChromaDataOffset + OutputByteStream[ChromaOffsetDataOffset + area];
    const uint layout = OutputByteStream[start];
    const uint quadrant = pixelInArea.y / 8 * 2 + pixelInArea.x / 8;
    const uint singleCellsBefore = countbits(layout & ((1u << quadrant) - 1));
    const uint quadrantStart = start + 1 + 8 * quadrant - 6 * singleCellsBefore;
    const uint2 subBlock = pixelInArea / 4 % 2;

    ChromaCell cell;
    if (layout == 0) {
        cell = MakeChromaCell(start + 1, 2);
    } else if ((layout >> quadrant) & 1) {
        cell = MakeChromaCell(quadrantStart, 1);
    } else {
        cell = MakeChromaCell(quadrantStart + 2 * (2 * subBlock.y + subBlock.x), 0);
    }
    return cell;
}

// Along one row of samples. Beyond the last column that one repeats.
float InterpolateRow(uint indices, uint row, uint column, float fraction) {
    const uint2 pair = (indices >> (8 * row + 2 * uint2(column, min(column + 1, 3)))) & 3;
    return lerp(pair.x, pair.y, fraction);
}

// Cb and Cr, from -1 to 1.
float2 DecodeChroma(ChromaCell cell, uint2 pixelInArea) {
    const uint spacing = 1u << cell.spacingShift;
    const uint2 position = (pixelInArea >> cell.spacingShift) % 4;
    const float2 fraction = float2(pixelInArea & (spacing - 1)) / spacing;
    // Beyond the last row the slope between the last two goes on.
    const uint upperRow = min(position.y, 2);
    const float upper = InterpolateRow(cell.words.y, upperRow, position.x, fraction.x);
    const float lower = InterpolateRow(cell.words.y, upperRow + 1, position.x, fraction.x);
    const float index = lerp(upper, lower, position.y - upperRow + fraction.y);
    const float4 endpoints = ((cell.words.x >> uint4(0, 8, 16, 24)) & 255) / 255.0;
    return 2 * lerp(endpoints.xy, endpoints.zw, index / 3) - 1;
}

// Two endpoint bytes and sixteen indices of three bits. A clear or opaque block is one with equal endpoints.
uint2 LoadAlphaBlock(uint area, uint2 blockInArea) {
    const uint2 control = LoadPair(AlphaControlWordOffset + 2 * area);
    const uint modeBit = 8 * blockInArea.y + 2 * blockInArea.x;
    const uint mode = (control.x >> modeBit) & 3;
    // Modes 2 and 3 both take room in the data.
    const uint blocksBefore = countbits(control.x & 0xAAAAAAAA & ((1u << modeBit) - 1));
    const uint2 flatBlock = uint2(mode == 0 ? 0 : 0xFFFF, 0);
    return mode == 2 ? LoadPair(AlphaDataOffset() + control.y + 2 * blocksBefore) : flatBlock;
}

float DecodeAlpha(uint2 block, uint2 pixelInBlock) {
    const uint index = ShiftOut(block, 16 + 3 * (4 * pixelInBlock.y + pixelInBlock.x)) & 7;
    return lerp(block.x & 255, (block.x >> 8) & 255, index / 7.0) / 255;
}

float3 ConvertToRgb(float luma, float2 chroma) {
    return luma + float3(0.7011 * chroma.y, -0.17222 * chroma.x - 0.357315 * chroma.y, 0.886388 * chroma.x);
}

[numthreads(8, 8, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_DispatchThreadID) {
    const uint2 corner = 2 * thread.xy;
    const uint2 block = corner / 4;
    const uint area = group.y * NumChromaBlocksX + group.x;
    const uint lumaControl = LoadLumaControl(block);
    const uint2 lumaBits = BitfieldTexture[block];
    const ChromaCell cell = FindChromaCell(area, corner % 16);
#ifdef ALPHA
    const uint2 alphaBlock = LoadAlphaBlock(area, block % 4);
#endif

    // Not unrolled: the compiler then folds (2 * y + 1) % 4 * 4 to 4, which misreads the last row's alpha.
    [loop] for (uint index = 0; index < 4; ++index) {
        const uint2 pixel = corner + uint2(index % 2, index / 2);
        const float luma = DecodeLuma(lumaControl, lumaBits, pixel % 4);
        float4 colour = float4(ConvertToRgb(luma, DecodeChroma(cell, pixel % 16)), 1);
#ifdef ALPHA
        colour.a = DecodeAlpha(alphaBlock, pixel % 4);
#endif
        RWResultOutputTexture[pixel] = colour;
    }
}
