/*
 * Writes six frames of 20 by 16, the size that the Notch fuzzer expects: three packings, each
 * without and with alpha.
 */
#include "tests/hap/NotchWriter.h"

int main(int, char** arguments) {
    using namespace Pelora::Testing;
    unsigned number = 0;
    for (const NotchPacking packing : {NotchPacking::Lzf, NotchPacking::Lz4, NotchPacking::Stored}) {
        for (const bool hasAlpha : {false, true}) {
            // The number is raised here, before it names the file below.
            const Bytes frame = WriteNotchFrame(NotchPicture::MakeRandom(20, 16, hasAlpha, ++number));
            WriteBytes(std::string(arguments[1]) + "/frame-" + std::to_string(number),
                       PackNotchFrame(frame, packing));
        }
    }
    return 0;
}
