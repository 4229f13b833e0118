#include "tests/standins/winrt/Buffers.h"
#include "tests/support/Shell.h"
#include "tests/winrt/PlayerFixture.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/WebServer.h"

#include <random>

namespace Pelora::Testing {
namespace {

using namespace WinRT;

const std::string kDescription =
    MakeReply(200, {"Content-Type: video/mp4", "Accept-Ranges: bytes", "Content-Length: 10", "ETag: \"v1\"",
                    "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT"});

Bytes MakeNoise(size_t size) {
    Bytes bytes(size);
    std::ranges::generate(bytes, std::minstd_rand());
    return bytes;
}

class WinRTHttpStream : public PlayerFixture {
protected:
    bool OpenStream(const std::wstring& url) {
        stream = plugin.OpenStream(player, url, WebServer::kCustomHeader);
        return stream != nullptr;
    }

    // Nothing when the read fails.
    std::optional<Bytes> ReadAt(UINT64 position, UINT32 count) {
        Call(stream, &IRandomAccessStream::Seek, position);
        return GuardOr(std::nullopt, [&] { return std::optional(ReadFrom(stream.Get(), count)); });
    }

    UINT64 Position() { return Get(stream, &IRandomAccessStream::get_Position); }

    ComPtr<IRandomAccessStream> stream;
};

TEST_F(WinRTHttpStream, RandomReadsGiveTheExactBytesOnBothSidesOf4GiB) {
    const Bytes noise = MakeNoise(200'000);
    const UINT64 start = (4ull << 30) - noise.size() / 2;
    WebServer server;
    const std::string path = server.PathOf("large.mp4");
    CaptureShell("truncate -s " + std::to_string(start) + " " + path + " && cat " +
                 WriteTemporary("noise", noise) + " >>" + path);
    ASSERT_TRUE(OpenStream(server.Url("/guarded/large.mp4")));

    std::minstd_rand random;
    for (int round = 0; round < 30; ++round) {
        const size_t offset = round % 3 ? random() % noise.size() : std::max(Position(), start) - start;
        const UINT32 count = random() % 30'000 + 1;
        const size_t end = std::min(offset + count, noise.size());
        ASSERT_EQ(ReadAt(start + offset, count), Bytes(noise.begin() + offset, noise.begin() + end)) << round;
        ASSERT_EQ(Position(), start + end);
    }
    for (const UINT64 beyond : {0, 1000}) {
        EXPECT_EQ(ReadAt(start + noise.size() + beyond, 3), Bytes()) << beyond;
    }
    EXPECT_EQ(ReadAt(0, 3), Bytes(3));
    EXPECT_EQ(Get(stream, &IRandomAccessStream::get_Size), start + noise.size());
}

TEST_F(WinRTHttpStream, AFileThatChangesIsNeverMixedWithItsOldVersion) {
    WebServer server;
    for (const std::string prefix : {"/open/", "/untagged/"}) {
        SCOPED_TRACE(prefix);
        WriteBytes(server.PathOf("file.mp4"), Bytes(1000, 1));
        CaptureShell("touch -d 2000-01-01 " + server.PathOf("file.mp4"));
        ASSERT_TRUE(OpenStream(server.Url(prefix + "file.mp4")));
        EXPECT_EQ(ReadAt(100, 10), Bytes(10, 1));

        WriteBytes(server.PathOf("file.mp4"), Bytes(1000, 2));
        EXPECT_EQ(ReadAt(500, 10), std::nullopt);
        EXPECT_EQ(ReadAt(0, 10), std::nullopt);
    }
}

TEST_F(WinRTHttpStream, KeepsOneBodyOpenUntilASeekElsewhereOrAClose) {
    const std::string rest = MakeReply(206, {}, "4567");
    ScriptedServer server({kDescription, kDescription, MakeReply(200, {}, "0123456789"), rest});
    ASSERT_TRUE(OpenStream(server.Url()));
    const auto clone = Get(stream, &IRandomAccessStream::CloneStream);
    EXPECT_EQ(ReadAt(0, 2), Bytes({'0', '1'}));
    EXPECT_EQ(ReadAt(2, 2), Bytes({'2', '3'}));
    EXPECT_EQ(Get(clone, &IRandomAccessStream::get_Position), 4u);
    Call(clone, &IClosable::Close);
    EXPECT_EQ(ReadAt(4, 2), Bytes({'4', '5'}));

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].find("Range"), std::string::npos);
    EXPECT_NE(requests[2].find("Range: bytes=0-\r\n"), std::string::npos);
    for (const char* line : {"Range: bytes=4-\r\n", "If-Match: \"v1\"\r\n",
                             "If-Unmodified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n"}) {
        EXPECT_NE(requests[3].find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(Get(stream, &IRandomAccessStream::get_CanRead) &&
                !Get(stream, &IRandomAccessStream::get_CanWrite));
    EXPECT_EQ(As<IOutputStream>(stream)->WriteAsync(nullptr, nullptr), E_NOTIMPL);
}

TEST_F(WinRTHttpStream, AFileWithAWeakTagIsValidatedByItsDateAlone) {
    const std::string description =
        MakeReply(200, {"Accept-Ranges: bytes", "Content-Length: 10", "ETag: W/\"v1\"",
                        "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT"});
    ScriptedServer server({description, description, MakeReply(206, {}, "56789")});
    ASSERT_TRUE(OpenStream(server.Url()));
    EXPECT_EQ(ReadAt(5, 2), Bytes({'5', '6'}));
    const std::string request = server.Requests().back();
    EXPECT_EQ(request.find("If-Match"), std::string::npos);
    EXPECT_NE(request.find("If-Unmodified-Since"), std::string::npos);
}

TEST_F(WinRTHttpStream, RefusesToOpenOnAnUnfitFirstResponse) {
    for (const std::string& reply : {MakeReply(200, {"Content-Length: 10"}),
                                     MakeReply(200, {"Accept-Ranges: bytes", "Content-Length: many"}),
                                     MakeReply(503, {"Accept-Ranges: bytes", "Content-Length: 4"}, "busy")}) {
        ScriptedServer server({kDescription, reply});
        EXPECT_FALSE(OpenStream(server.Url())) << reply;
    }
}

TEST_F(WinRTHttpStream, ABadResponseFailsOneReadAndTheNextStartsAfresh) {
    const struct {
        const char* name;
        UINT64 position;
        std::string reply;
    } cases[] = {{"range ignored", 5, MakeReply(200, {}, "0123456789")},
                 {"error page", 0, MakeReply(500, {}, "<html>sorry</html>")},
                 {"cut in the body", 5, MakeReply(206, {"Content-Length: 5"}, "5")},
                 {"cut with no length to tell", 5, MakeReply(206, {})},
                 {"no answer", 5, ""}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedServer server({kDescription, kDescription, test.reply, MakeReply(206, {}, "ok")});
        ASSERT_TRUE(OpenStream(server.Url()));
        EXPECT_EQ(ReadAt(test.position, 2), std::nullopt);
        EXPECT_EQ(Position(), test.position);
        EXPECT_EQ(ReadAt(test.position, 2), Bytes({'o', 'k'}));
    }
}

TEST_F(WinRTHttpStream, AReadThatHangsCanBeCancelled) {
    ScriptedServer server({kDescription, kDescription});
    ASSERT_TRUE(OpenStream(server.Url()));
    const auto read =
        Get(stream, &IInputStream::ReadAsync, Make<MemoryBuffer>(4), 4, InputStreamOptions::None);
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 3; }));
    // The read alone keeps the stream alive.
    stream.Reset();
    plugin.CloseMedia(player);
    EXPECT_EQ(Get(read, &IAsyncInfo::get_Status), Started);
    Call(read, &IAsyncInfo::Cancel);
    EXPECT_TRUE(WaitUntil([&] { return Get(read, &IAsyncInfo::get_Status) == Canceled; }));
}

}  // namespace
}  // namespace Pelora::Testing
