/*
 * Writes a packed audio movie and then three movies for each of eight sample entries: a plain one,
 * one with sync, timing and edit tables, and one that also has 64-bit fields. That makes 25 files,
 * numbered from 0.
 */
#include "tests/mp4demux/TestMovie.h"

int main(int, char** arguments) {
    using namespace Pelora::Testing;
    std::vector<TestMovie> movies = {MakePackedAudioMovie(1)};
    const TestBox wave = {"wave", {}, {{"enda", Big16({0})}, MakeEsds({0x12, 0x10})}};
    for (const TestBox& entry :
         {MakePictureEntry("rle "), MakePictureEntry("avc1", {{"avcC", MakeAvcRecord(1)}}),
          MakePictureEntry("mp4v", {MakeEsds({0, 0, 1, 0x20, 9}, 0x20, {0, 1, 0xE0, 0, 2, 1, 'u', 0, 3})}),
          MakeSoundEntry("mp4a", {wave}, 16, 1, 16), MakeSoundEntry("mp4a", {MakeEsds({}, 0x6B)}),
          MakeSoundEntry("in24", {wave}), MakeSoundEntry("sowt", {}, 8),
          MakeSoundEntry("samr", {{"damr"}})}) {
        TestMovie movie(8);
        // The vector keeps a copy of each stage, so the same movie can be built up further.
        movies.push_back(movie.PutEntry(entry));

        // The stts runs are 3 samples of duration 1 and 5 of duration 2, 8 samples lasting 13
        // units.
        movie.Put(MakeTableBox("stss", 1, {1, 5})).Put(MakeTableBox("stts", 2, {3, 1, 5, 2}));
        movie.Put(MakeTableBox("ctts", 2, {1, 1, 1, 3, 2, 0})).PutEdits({2, kEmptyEdit, 0, 4, 1, 0, 3, 0, 0});
        movies.push_back(movie);

        // 1 << 24 sets the version byte to 1, which makes times 64 bits wide: the last two words
        // are the duration 8.
        movie.file.At("moov/mvhd").fields = Big32({1 << 24, 0, 0, 0, 0, 10, 0, 8});
        movie.Track().At("edts/elst").fields = Big32({1 << 24, 1, 0, 8, 0, 1, 0});
        // Chunk 1 holds 3 samples and chunk 2 holds 5, so co64 needs exactly two offsets, 24 and
        // 48.
        movie.Put(MakeTableBox("stsc", 3, {1, 3, 1, 2, 5, 1})).Tables().At("stco") =
            MakeTableBox("co64", 2, {0, 24, 0, 48});
        movies.push_back(movie);
    }
    for (size_t number = 0; number < movies.size(); ++number)
        WriteBytes(std::string(arguments[1]) + "/movie-" + std::to_string(number),
                   movies[number].file.Write());
    return 0;
}
