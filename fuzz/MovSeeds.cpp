/*
 * Writes eight movies, one for each pairing of four sound descriptions with two sets of sample
 * tables.
 */
#include "tests/movsource/MovSoundWriter.h"

int main(int, char** arguments) {
    using namespace Pelora::Testing;
    const MovClip clip = MakeCountingClip(6, 12);
    const TestBox descriptions[] = {MakeSoundDescription("sowt"),
                                    MakeSoundDescription("in24", 1, 3, {{"enda", Big16({0})}}),
                                    MakeSoundDescription("mp4a", 1, 0, {{"esds", Bytes(46, 1)}}),
                                    MakeVersion2SoundDescription(96000, 2, 32, 3)};
    // In the first set every sample has one byte, and chunks 1 and 2 hold 4 samples, later ones 5:
    // four chunks make the 18. In the second, ctts gives four samples the offset 0xFFFFFFFF, which
    // is -1 when read as signed.
    const std::vector<TestBox> tableSets[] = {
        {{"stsz", Big32({0, 1, 18})}, MakeTableBox("stsc", 3, {1, 4, 1, 3, 5, 1})},
        {MakeTableBox("ctts", 2, {2, 1, 4, 0xFFFFFFFF}),
         {"cslg", Big32({0, 1, 0, 1, 0, 6})},
         MakeTableBox("stss", 1, {1, 4}),
         {"co64", Big32({0, 1, 0, 24})}}};
    int number = 0;
    for (const TestBox& description : descriptions) {
        for (const std::vector<TestBox>& tables : tableSets) {
            // Built anew for each pairing, because the edit list, the sound track and the tables
            // all go into this one object.
            TestBox file = MakeMovBoxes(clip);
            file.At("moov/trak").Put({"edts", {}, {MakeTableBox("elst", 3, {6, 0, 0x10000})}});
            TestBox& soundTable = AddSoundTrack(file, clip, description);
            for (const TestBox& table : tables) soundTable.Put(table);
            WriteBytes(std::string(arguments[1]) + "/movie-" + std::to_string(++number), file.Write());
        }
    }
    return 0;
}
