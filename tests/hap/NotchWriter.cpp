/*
 * Makes random NotchLC pictures, writes them as frames and samples, and computes the colours that
 * a decoder should get from them. A picture consists of luma blocks of 4 by 4 pixels and areas of
 * 16 by 16 that hold chroma cells and alpha blocks. WriteNotchFrame turns these into bit streams,
 * joins them behind a header of ten words, and PackNotchFrame compresses the result behind four
 * more. NotchPicture::At works from the same blocks without reading any written bytes, so it can
 * serve as the expected result.
 */
#include "tests/hap/NotchWriter.h"

#include <lz4.h>
extern "C" {
#include <lzf.h>
}

#include <algorithm>
#include <random>

namespace Pelora::Testing {
namespace {

using Words = std::vector<uint32_t>;

// Rounds up, so that a partial block at the edge counts: 17 pixels need two sides of 16, and 16
// need one.
int CountCovering(int pixels, int side) {
    return (pixels + side - 1) / side;
}

// Least significant bit first.
class BitWriter {
public:
    void Put(uint32_t value, uint32_t width) {
        for (uint32_t bit = 0; bit < width; ++bit, ++size_) {
            // A new word starts only when a bit needs it, so a value may lie across two words: 12
            // bits put at position 24 leave 8 in one word and 4 in the next.
            if (size_ % 32 == 0) words_.push_back(0);
            words_.back() |= (value >> bit & 1) << size_ % 32;
        }
    }

    void PutAll(std::span<const uint32_t> values, uint32_t width) {
        for (const uint32_t value : values) Put(value, width);
    }

    // The negation wraps, and 8 divides 2 to the 32, so this is the distance to the next whole
    // byte: 3 bits after 13, none after 16.
    void AlignToByte() { Put(0, -size_ % 8); }
    // Rounds down, so it is an exact position only when the stream is aligned.
    uint32_t ByteCount() const { return size_ / 8; }
    // Counts a word that is only partly filled as a whole one.
    uint32_t WordCount() const { return static_cast<uint32_t>(words_.size()); }
    const Words& Content() const { return words_; }

private:
    Words words_;
    uint32_t size_ = 0;
};

class Noise {
public:
    explicit Noise(unsigned seed) : engine_(seed) {}

    // Takes the remainder itself, since the engine's numbers are fixed by the standard but those
    // of the library's distributions are not. A seed thus gives the same picture everywhere.
    uint32_t Below(uint32_t limit) { return engine_() % limit; }

    template <size_t Count>
    std::array<uint32_t, Count> Many(uint32_t limit, uint32_t least = 0) {
        std::array<uint32_t, Count> values;
        // The limit itself is excluded: a limit of 5 with a least value of 1 gives 1 to 4.
        for (uint32_t& value : values) value = least + Below(limit - least);
        return values;
    }

private:
    std::mt19937 engine_;
};

NotchPicture::LumaBlock MakeLumaBlock(Noise& noise) {
    // The minimum is below 2048 and the maximum is not, so the range is never empty or reversed.
    // Each row of four pixels has its own index width of 1 to 4 bits.
    NotchPicture::LumaBlock block = {noise.Below(2048), 2048 + noise.Below(2048), noise.Many<4>(5, 1)};
    for (int pixel = 0; pixel < 16; ++pixel)
        block.indices[pixel] = noise.Below(1 << block.indexWidths[pixel / 4]);
    return block;
}

// Kind 16 is the single cell; the bits of any other kind are the quadrants that have one cell.
NotchPicture::Area MakeArea(Noise& noise, uint32_t kind) {
    constexpr uint32_t kHasSmallCells = 1 << 16;
    // Kind 16 is written as 0 and kind 15 as it is; the others get the flag for small cells. Kind
    // 0, with small cells only, thus stays distinct from the single cell.
    NotchPicture::Area area = {kind == 16 ? 0 : kind == 15 ? kind : kind | kHasSmallCells};
    // Moderate chroma, so that few pixels are clipped and hide a fault.
    const auto addCell = [&](int x, int y, int size) {
        area.cells.push_back({x, y, size, noise.Many<4>(192, 64), noise.Many<16>(4)});
    };
    if (kind == 16) addCell(0, 0, 16);
    for (int quadrant = 0; quadrant < 4 && kind != 16; ++quadrant) {
        const int x = quadrant % 2 * 8;
        const int y = quadrant / 2 * 8;
        // Kind 5 has bits 0 and 2 set: quadrants 0 and 2 get one cell of 8 and the others four
        // cells of 4, ten in all. The cells are written later in the order in which they are added
        // here.
        const int size = kind >> quadrant & 1 ? 8 : 4;
        for (int cell = 0; cell < 64 / (size * size); ++cell)
            addCell(x + cell % 2 * 4, y + cell / 2 * 4, size);
    }
    for (NotchPicture::AlphaBlock& block : area.alpha)
        block = {noise.Below(4), noise.Many<2>(256), noise.Many<16>(8)};
    return area;
}

const NotchPicture::Area& FindArea(const NotchPicture& picture, int x, int y) {
    return picture.areas[y / 16 * CountCovering(picture.width, 16) + x / 16];
}

const NotchPicture::ChromaCell& FindCell(const NotchPicture& picture, int x, int y) {
    // Rounds the position inside the area down to a multiple of the cell's size and looks for the
    // cell that starts there. At x = 21 that is 5, so a cell of 4 must start at 4. The cells from
    // MakeArea cover the area without overlap, so one always matches.
    return *std::ranges::find_if(FindArea(picture, x, y).cells, [&](const NotchPicture::ChromaCell& cell) {
        return x % 16 / cell.size * cell.size == cell.x && y % 16 / cell.size * cell.size == cell.y;
    });
}

double Blend(double from, double to, double part) {
    return from + (to - from) * part;
}

double ChromaSample(const NotchPicture::ChromaCell& cell, int channel, int column, int row) {
    // A cell has 4 by 4 samples, and blending asks for a fifth column and row. The fifth column
    // repeats the fourth, while the fifth row continues the slope of the last two: 0.4 and 0.5
    // give 0.6. The column is settled first, so the corner follows the slope of column 3.
    if (column == 4) return ChromaSample(cell, channel, 3, row);
    if (row == 4) return 2 * ChromaSample(cell, channel, column, 3) - ChromaSample(cell, channel, column, 2);
    return Blend(cell.endpoints[channel], cell.endpoints[channel + 2], cell.indices[4 * row + column] / 3.0) /
           255;
}

double ChromaAt(const NotchPicture::ChromaCell& cell, int channel, int x, int y) {
    // Position in samples: in a cell of 16, x = 6 is 1.5, halfway between columns 1 and 2. In a
    // cell of 4 it is always whole, so nothing is blended.
    const double across = x % cell.size * 4.0 / cell.size;
    const double down = y % cell.size * 4.0 / cell.size;
    const int column = static_cast<int>(across);
    const int row = static_cast<int>(down);
    const auto along = [&](int sampleRow) {
        return Blend(ChromaSample(cell, channel, column, sampleRow),
                     ChromaSample(cell, channel, column + 1, sampleRow), across - column);
    };
    return Blend(along(row), along(row + 1), down - row);
}

// The parts of a frame after its header, in their order.
struct Sections {
    BitWriter rowTable, chromaOffsets, lumaControls, alphaControls, chroma, alpha, luma;
};

void WriteLuma(const NotchPicture& picture, Sections& out) {
    const size_t blocksInRow = CountCovering(picture.width, 4);
    for (size_t index = 0; index < picture.blocks.size(); ++index) {
        const NotchPicture::LumaBlock& block = picture.blocks[index];
        if (index % blocksInRow == 0) {
            // The table holds whole bytes, so the stream must be aligned before its position is
            // taken. Without this a row of blocks would start in the middle of a byte.
            out.luma.AlignToByte();
            out.rowTable.Put(out.luma.ByteCount(), 32);
        }
        // Two limits of 12 bits and four widths of 2 make exactly one word for each block. The
        // loop at the end fills up to 16 words for each area: 20 by 18 pixels have 25 blocks but 4
        // areas, so 39 zero words follow.
        out.lumaControls.PutAll({{block.minimum, block.maximum}}, 12);
        // Widths run from 1 to 4 and are stored less one to fit two bits.
        for (const uint32_t width : block.indexWidths) out.lumaControls.Put(width - 1, 2);
        for (int pixel = 0; pixel < 16; ++pixel)
            out.luma.Put(block.indices[pixel], block.indexWidths[pixel / 4]);
    }
    while (out.lumaControls.WordCount() < 16 * picture.areas.size()) out.lumaControls.Put(0, 32);
}

void WriteChroma(const NotchPicture::Area& area, Sections& out) {
    // Taken before anything is written, in words. The layout is one word and each cell two, so
    // every area starts on a whole word.
    out.chromaOffsets.Put(out.chroma.WordCount(), 32);
    out.chroma.Put(area.chromaLayout, 32);
    for (const NotchPicture::ChromaCell& cell : area.cells) {
        out.chroma.PutAll(cell.endpoints, 8);
        out.chroma.PutAll(cell.indices, 2);
    }
}

void WriteAlpha(const NotchPicture::Area& area, Sections& out) {
    // Kept until the 16 modes are written, which fill one word; the offset goes into the next.
    const uint32_t offset = out.alpha.WordCount();
    for (const NotchPicture::AlphaBlock& block : area.alpha) {
        out.alphaControls.Put(block.mode, 2);
        // Modes 0 and 1 need no data. Any other block takes 16 bits of end points and 48 of
        // indices, two whole words, so the offsets remain exact.
        if (block.mode < 2) continue;
        out.alpha.PutAll(block.endpoints, 8);
        out.alpha.PutAll(block.indices, 3);
    }
    out.alphaControls.Put(offset, 32);
}

Bytes ToBytes(const Words& words) {
    const auto* first = reinterpret_cast<const uint8_t*>(words.data());
    return {first, first + 4 * words.size()};
}

Bytes Compress(const Bytes& frame, NotchPacking packing) {
    if (packing == NotchPacking::Stored) return frame;
    const int size = static_cast<int>(frame.size());
    // Random content may grow when compressed. Both compressors return 0 if the result does not
    // fit, which would leave an empty payload.
    const int room = 2 * size + 64;
    Bytes payload(room);
    payload.resize(packing == NotchPacking::Lzf
                       ? lzf_compress(frame.data(), size, payload.data(), room)
                       : LZ4_compress_default(reinterpret_cast<const char*>(frame.data()),
                                              reinterpret_cast<char*>(payload.data()), size, room));
    return payload;
}

}  // namespace

NotchPicture NotchPicture::MakeRandom(int width, int height, bool hasAlpha, unsigned seed) {
    Noise noise(seed);
    NotchPicture picture = {width, height, hasAlpha};
    for (int block = 0; block < CountCovering(width, 4) * CountCovering(height, 4); ++block)
        picture.blocks.push_back(MakeLumaBlock(noise));
    // The kinds follow each other from area to area, so 17 areas in a row show every layout once,
    // and the seed decides where they start.
    for (int area = 0; area < CountCovering(width, 16) * CountCovering(height, 16); ++area)
        picture.areas.push_back(MakeArea(noise, (area + seed) % 17));
    return picture;
}

NotchPicture NotchPicture::WithFlatAlpha() const {
    NotchPicture picture = *this;
    for (Area& area : picture.areas) {
        // Turns modes 2 and 3 into 0 and 1, which need no blending: a block is then fully
        // transparent or fully opaque.
        for (AlphaBlock& block : area.alpha) block.mode %= 2;
    }
    return picture;
}

std::array<double, 4> NotchPicture::At(int x, int y) const {
    const int pixel = y % 4 * 4 + x % 4;
    const LumaBlock& block = blocks[y / 4 * CountCovering(width, 4) + x / 4];
    // The highest index must give the maximum: with 3 bits the steps are 7, and index 7 is the
    // whole way.
    const double lumaSteps = (1 << block.indexWidths[y % 4]) - 1;
    // Counts the alpha blocks inside their area row by row: the pixel at 21, 6 is in the second
    // row and second column, which is block 5.
    const AlphaBlock& alpha = FindArea(*this, x, y).alpha[y % 16 / 4 * 4 + x % 16 / 4];
    const double alphaByMode[] = {
        0, 1, Blend(alpha.endpoints[0], alpha.endpoints[1], alpha.indices[pixel] / 7.0) / 255, 1};
    const ChromaCell& cell = FindCell(*this, x, y);
    const double luma = Blend(block.minimum, block.maximum, block.indices[pixel] / lumaSteps) / 4095;
    // Chroma is stored from 0 to 1 and used from -1 to 1.
    const double cb = 2 * ChromaAt(cell, 0, x, y) - 1;
    const double cr = 2 * ChromaAt(cell, 1, x, y) - 1;
    std::array rgba = {luma + 0.7011 * cr, luma - 0.17222 * cb - 0.357315 * cr, luma + 0.886388 * cb,
                       hasAlpha ? alphaByMode[alpha.mode] : 1};
    // Strong chroma can push a colour out of range, which the texture cannot store.
    for (double& channel : rgba) channel = std::clamp(channel, 0.0, 1.0);
    return rgba;
}

int NotchPicture::MaxDifferenceOnSamples(const Image& first, const Image& second) const {
    const auto keepSamples = [&](Image image) {
        if (image.width != width || image.height != height) return Image();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Samples lie 1, 2 or 4 pixels apart in cells of 4, 8 and 16. The pixels between
                // them are blanked in both images, so different ways of blending chroma do not
                // count as errors.
                const int spacing = FindCell(*this, x, y).size / 4;
                if (x % spacing != 0 || y % spacing != 0) image.At(x, y) = {};
            }
        }
        return image;
    };
    return MaxDifference(keepSamples(first), keepSamples(second));
}

Bytes WriteNotchFrame(const NotchPicture& picture) {
    Sections out;
    WriteLuma(picture, out);
    for (const NotchPicture::Area& area : picture.areas) {
        WriteChroma(area, out);
        if (picture.hasAlpha) WriteAlpha(area, out);
    }
    // Room for the header, which is filled in last. Each append returns where its section starts,
    // counted in words from the start of the frame.
    Words words(10);
    const auto append = [&](const BitWriter& section) {
        const auto start = static_cast<uint32_t>(words.size());
        words.insert(words.end(), section.Content().begin(), section.Content().end());
        return start;
    };
    // Our decoder works the offsets out from the size, but FFmpeg reads words 2, 3 and 6.
    append(out.rowTable);
    // The appends run inside this list because a braced list is evaluated from left to right, so
    // the sections are written in the order of their header words. Alpha and luma have to follow
    // afterwards. Without alpha its two sections are empty and take no room.
    const Words header = {static_cast<uint32_t>(picture.width),
                          static_cast<uint32_t>(picture.height),
                          append(out.chromaOffsets),
                          append(out.lumaControls),
                          append(out.alphaControls),
                          append(out.chroma),
                          4 * out.luma.WordCount(),
                          out.chroma.WordCount(),
                          out.alpha.WordCount()};
    append(out.alpha);
    append(out.luma);
    std::ranges::copy(header, words.begin());
    // The frame's whole length in bytes, known only when the last section is in place.
    words[9] = static_cast<uint32_t>(4 * words.size());
    return ToBytes(words);
}

Bytes PackNotchFrame(const Bytes& frame, NotchPacking packing) {
    const Bytes payload = Compress(frame, packing);
    // The sample's header: a mark, the size of the frame unpacked, the size of the payload that
    // follows, and the packing.
    Bytes sample = ToBytes({0x4E4C4331, static_cast<uint32_t>(frame.size()),
                            static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(packing)});
    sample.insert(sample.end(), payload.begin(), payload.end());
    return sample;
}

MovClip MakeNotchClip(int width, int height, int frameCount) {
    MovClip clip = {"nclc", static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    for (int number = 0; number < frameCount; ++number) {
        // Odd frames have alpha, and the number is the seed, so the same arguments always give the
        // same clip.
        const auto picture = NotchPicture::MakeRandom(width, height, number % 2, number);
        clip.frames.push_back(PackNotchFrame(WriteNotchFrame(picture), NotchPacking::Lz4));
    }
    return clip;
}

}  // namespace Pelora::Testing
