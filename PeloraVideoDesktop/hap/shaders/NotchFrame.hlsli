// A decompressed NotchLC frame as both passes see it. Offsets count words. A block is 4 x 4 pixels and
// an area 16 x 16. Bit streams start at the least significant bit.

cbuffer constantBuffer : register(b0) {
    uint NumBlocksX;
    uint NumBlocksY;
    uint NumChromaBlocksX;
    uint NumChromaBlocksY;
    uint LumaRowDataOffset;
    uint LumaControlDataOffset;
    uint ChromaDataOffset;
    uint ChromaOffsetDataOffset;
    uint AlphaControlWordOffset;
};

StructuredBuffer<uint> OutputByteStream : register(t0);

uint AlphaDataOffset() {
    return ChromaDataOffset + OutputByteStream[7];
}

uint LumaBitsOffset() {
    return AlphaDataOffset() + OutputByteStream[8];
}

// Twelve bits of minimum, twelve of maximum, and two for the index width of each pixel row.
uint LoadLumaControl(uint2 block) {
    return OutputByteStream[LumaControlDataOffset + block.y * NumBlocksX + block.x];
}

// The bits of one index in each of the block's four pixel rows.
uint4 GetIndexWidths(uint lumaControl) {
    return ((lumaControl >> uint4(24, 26, 28, 30)) & 3) + 1;
}

uint Sum(uint4 values) {
    return values.x + values.y + values.z + values.w;
}

// The 32 bits from that bit of a pair of words on, with zeros beyond the pair.
uint ShiftOut(uint2 words, uint bit) {
    const uint carried = bit == 0 ? 0 : words.y << (32 - bit);  // a shift by 32 would be one by 0
    return bit >= 32 ? words.y >> (bit - 32) : words.x >> bit | carried;
}
