/*
 * Parses an HLS playlist and decrypts the segments it names. ParsePlaylist keeps the bitrate of
 * the latest variant tag to tell whether the next address is a variant or a segment, and turns
 * relative addresses into full ones. DecryptSegment takes the playlist's initial vector and the
 * key's bytes, which the caller has to fetch from keyUrl first.
 */
#include "tests/standins/winrt/Playlist.h"

#include "platform/Win32.h"

#include <bcrypt.h>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace Pelora::Testing::Runtime {
namespace {

// The value ends at a quote, a comma or the end of the line: `BANDWIDTH=800000,CODECS` gives
// 800000. For a quoted value the mark includes the opening quote, so the closing one ends it.
std::wstring TextAfter(const std::wstring& line, std::wstring_view mark) {
    const size_t found = line.find(mark);
    if (found == line.npos) throw std::runtime_error("an attribute is missing");
    const size_t start = found + mark.size();
    return line.substr(start, line.find_first_of(L"\",", start) - start);
}

}  // namespace

Playlist ParsePlaylist(const Bytes& text, const std::wstring& url) {
    const auto resolve = [&](const std::wstring& name) {
        const bool isAbsolute = name.starts_with(L"http:") || name.starts_with(L"https:");
        // A playlist at `/live/main.m3u8` turns `part1.ts` into `/live/part1.ts`. Without a slash,
        // rfind's npos plus 1 is 0 and the name stays as it is.
        return isAbsolute ? name : url.substr(0, url.rfind(L'/') + 1) + name;
    };
    std::wistringstream lines(std::wstring(text.begin(), text.end()));
    std::wstring line;
    // Reading by words drops carriage returns and blank lines.
    if (!(lines >> line) || line != L"#EXTM3U") throw std::runtime_error("not a playlist");

    Playlist playlist;
    uint32_t bitrate = 0;
    while (lines >> line) {
        if (line.starts_with(L"#EXT-X-STREAM-INF")) {
            // A bitrate other than 0 makes the next address a variant. Using it resets it to 0, so
            // an address without a tag of its own counts as a segment. Of two variants with one
            // bitrate, the later stays.
            bitrate = std::stoul(TextAfter(line, L"BANDWIDTH="));
        } else if (line.starts_with(L"#EXT-X-KEY")) {
            playlist.keyUrl = resolve(TextAfter(line, L"URI=\""));
            // Two digits make a byte: `0A1F` gives 10 and 31.
            const std::wstring digits = TextAfter(line, L"IV=0x");
            for (size_t at = 0; at < digits.size(); at += 2)
                playlist.initialVector.push_back(std::stoi(digits.substr(at, 2), nullptr, 16));
        } else if (line == L"#EXT-X-ENDLIST") {
            playlist.isLive = false;
        } else if (!line.starts_with(L'#')) {
            (bitrate ? playlist.variantUrlsByBitrate[std::exchange(bitrate, 0)]
                     : playlist.segmentUrls.emplace_back()) = resolve(line);
        }
    }
    return playlist;
}

Bytes DecryptSegment(Bytes segment, Bytes key, Bytes initialVector) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE cipher = nullptr;
    ULONG size = 0;
    // Decrypts in place, in CBC mode, the default for AES here. BCryptDecrypt overwrites the
    // initial vector, which is why the function works on its own copy and the caller's stays
    // usable for the next segment.
    const bool succeeded =
        key.size() == 16 && BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0) == 0 &&
        BCryptGenerateSymmetricKey(algorithm, &cipher, nullptr, 0, key.data(), key.size(), 0) == 0 &&
        BCryptDecrypt(cipher, segment.data(), segment.size(), nullptr, initialVector.data(),
                      initialVector.size(), segment.data(), segment.size(), &size, BCRYPT_BLOCK_PADDING) == 0;
    BCryptDestroyKey(cipher);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!succeeded) throw std::runtime_error("the key is wrong");
    // The padding is gone from the result: 32 bytes with 5 of padding leave 27.
    segment.resize(size);
    return segment;
}

}  // namespace Pelora::Testing::Runtime
