#include "tests/standins/winrt/Buffers.h"
#include "tests/standins/winrt/Gzip.h"
#include "tests/support/ComIdentity.h"
#include "tests/support/Shell.h"
#include "tests/winrt/PlayerFixture.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/WebServer.h"

#include <random>

namespace Pelora::Testing {
namespace {

using namespace WinRT;

const std::string kTag = "ETag: \"v1\"";
const std::string kDate = "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT";
const std::string kDescription =
    MakeReply(200, {"Content-Type: video/mp4", "Accept-Ranges: bytes", "Content-Length: 10", kTag, kDate});

// The answer to a range request of the ten-byte file that kDescription describes. An empty tag or date
// is left out.
std::string MakePart(UINT64 first, const std::string& body, const std::string& tag = kTag,
                     const std::string& date = kDate, const std::string& fileLength = "10") {
    const std::string range = std::to_string(first) + "-" + std::to_string(first + body.size() - 1);
    return MakeReply(206, {"Content-Range: bytes " + range + "/" + fileLength, tag, date}, body);
}

Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string MakeGzip(std::string_view text) {
    const Bytes coded = Runtime::EncodeGzip(ToBytes(text));
    return {coded.begin(), coded.end()};
}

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

TEST_F(WinRTHttpStream, AGameHeaderSetOfRangeAndHostStillReadsEveryByteRight) {
    const Bytes noise = MakeNoise(100'000);
    WebServer server;
    WriteBytes(server.PathOf("file.mp4"), noise);
    const std::wstring headers = std::wstring(WebServer::kCustomHeader) +
                                 L"\r\nrange: bytes=5-\r\nHost: elsewhere\r\nAuthorization: Basic Y2Ru";
    stream = plugin.OpenStream(player, server.Url("/guarded/file.mp4"), headers.c_str());
    ASSERT_TRUE(stream);
    EXPECT_EQ(Get(stream, &IRandomAccessStream::get_Size), noise.size());
    for (const size_t offset : {0, 70'000, 5}) {
        const UINT32 count = 30'000;
        const size_t end = std::min(offset + count, noise.size());
        EXPECT_EQ(ReadAt(offset, count), Bytes(noise.begin() + offset, noise.begin() + end)) << offset;
    }
    // The game's other headers still go with every request.
    ASSERT_FALSE(server.Log().empty());
    for (const WebServer::Request& request : server.Log()) {
        EXPECT_EQ(request.authorization, "Basic Y2Ru") << request.range;
    }
}

TEST_F(WinRTHttpStream, AFileThatChangesIsNeverMixedWithItsOldVersion) {
    WebServer server;
    const std::string path = server.PathOf("file.mp4");
    const struct {
        const char* name;
        size_t newLength;
        bool keepsTheDate;
    } changes[] = {{"rewritten", 1000, false}, {"replaced by a longer file of the same date", 2000, true}};
    for (const std::string prefix : {"/open/", "/untagged/"}) {
        for (const auto& change : changes) {
            SCOPED_TRACE(prefix + change.name);
            WriteBytes(path, Bytes(1000, 1));
            CaptureShell("touch -d 2000-01-01 " + path);
            ASSERT_TRUE(OpenStream(server.Url(prefix + "file.mp4")));
            EXPECT_EQ(ReadAt(100, 10), Bytes(10, 1));

            WriteBytes(path, Bytes(change.newLength, 2));
            if (change.keepsTheDate) CaptureShell("touch -d 2000-01-01 " + path);
            EXPECT_EQ(ReadAt(500, 10), std::nullopt);
            EXPECT_EQ(ReadAt(0, 10), std::nullopt);
        }
    }
}

TEST_F(WinRTHttpStream, KeepsOneBodyOpenUntilASeekElsewhereOrAClose) {
    ScriptedServer server(
        {kDescription, kDescription, MakeReply(200, {kTag, kDate}, "0123456789"), MakePart(4, "456789")});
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
    // Ranges count the bytes of the form that is sent, so every request asks for the file as it is.
    for (size_t index = 1; index < requests.size(); ++index) {
        EXPECT_NE(requests[index].find("Accept-Encoding: identity\r\n"), std::string::npos)
            << requests[index];
    }
    for (const char* line : {"Range: bytes=4-\r\n", "If-Match: \"v1\"\r\n",
                             "If-Unmodified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n"}) {
        EXPECT_NE(requests[3].find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(Get(stream, &IRandomAccessStream::get_CanRead) &&
                !Get(stream, &IRandomAccessStream::get_CanWrite));
    EXPECT_EQ(As<IOutputStream>(stream)->WriteAsync(nullptr, nullptr), E_NOTIMPL);
}

TEST_F(WinRTHttpStream, AWeakTagIsNeverSentButHeldAgainstEveryAnswer) {
    const std::string weakTag = "ETag: W/\"v1\"";
    const std::string description =
        MakeReply(200, {"Accept-Ranges: bytes", "Content-Length: 10", weakTag, kDate});
    ScriptedServer server({description, description, MakePart(5, "56789", weakTag),
                           MakePart(0, "0123456789", "ETag: W/\"v2\"")});
    ASSERT_TRUE(OpenStream(server.Url()));
    EXPECT_EQ(ReadAt(5, 2), ToBytes("56"));
    EXPECT_EQ(ReadAt(0, 2), std::nullopt);
    const std::string request = server.Requests()[2];
    EXPECT_EQ(request.find("If-Match"), std::string::npos);
    EXPECT_NE(request.find("If-Unmodified-Since"), std::string::npos);
}

TEST_F(WinRTHttpStream, RefusesToOpenOnAnUnfitFirstResponse) {
    for (const std::string& reply :
         {MakeReply(200, {"Content-Length: 10"}),
          MakeReply(200, {"Accept-Ranges: none", "Content-Length: 10"}),
          MakeReply(200, {"Accept-Ranges: bytes", "Content-Length: many"}),
          MakeReply(
              200, {"Accept-Ranges: bytes", "Content-Length: 33", "Content-Encoding: gzip", "ETag: W/\"v1\""},
              MakeGzip("0123456789")),
          MakeReply(503, {"Accept-Ranges: bytes", "Content-Length: 4"}, "busy")}) {
        ScriptedServer server({kDescription, reply});
        EXPECT_FALSE(OpenStream(server.Url())) << reply;
    }
    WebServer server;
    WriteBytes(server.PathOf("file.mp4"), Bytes(10));
    EXPECT_FALSE(OpenStream(server.Url("/unranged/file.mp4")));
    EXPECT_TRUE(OpenStream(server.Url("/open/file.mp4")));
}

TEST_F(WinRTHttpStream, ABadResponseFailsOneReadAndTheNextStartsAfresh) {
    const struct {
        const char* name;
        UINT64 position;
        std::string reply;
    } cases[] = {
        {"range ignored", 5, MakeReply(200, {kTag, kDate}, "0123456789")},
        {"error page", 0, MakeReply(500, {}, "<html>sorry</html>")},
        {"no range given", 5, MakeReply(206, {kTag, kDate}, "56789")},
        {"range elsewhere", 5, MakePart(0, "0123456789")},
        {"another file length", 5, MakePart(5, "56789", kTag, kDate, "11")},
        {"another tag", 5, MakePart(5, "56789", "ETag: \"v2\"")},
        {"no tag", 5, MakePart(5, "56789", "")},
        {"another date", 5, MakePart(5, "56789", kTag, "Last-Modified: Sun, 02 Jan 2000 00:00:00 GMT")},
        {"a later date in another form", 5,
         MakePart(5, "56789", kTag, "Last-Modified: Saturday, 01-Jan-00 00:00:01 GMT")},
        {"compressed", 5,
         MakeReply(206, {"Content-Range: bytes 5-9/10", "Content-Encoding: gzip", kTag, kDate},
                   MakeGzip("56789"))},
        {"cut in the body", 5,
         MakeReply(206, {"Content-Range: bytes 5-9/10", "Content-Length: 5", kTag, kDate}, "5")},
        {"cut with no length to tell", 5, MakeReply(206, {"Content-Range: bytes 5-9/10", kTag, kDate})},
        {"no answer", 5, ""}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedServer server({kDescription, kDescription, test.reply, MakePart(test.position, "ok")});
        ASSERT_TRUE(OpenStream(server.Url()));
        EXPECT_EQ(ReadAt(test.position, 2), std::nullopt);
        EXPECT_EQ(Position(), test.position);
        EXPECT_EQ(ReadAt(test.position, 2), ToBytes("ok"));
    }
}

TEST_F(WinRTHttpStream, TakesADateInAnyOfItsThreeFormsForTheSameInstant) {
    for (const char* date : {"Saturday, 01-Jan-00 00:00:00 GMT", "Sat Jan  1 00:00:00 2000"}) {
        SCOPED_TRACE(date);
        ScriptedServer server(
            {kDescription, kDescription, MakePart(5, "56789", kTag, "Last-Modified: " + std::string(date))});
        ASSERT_TRUE(OpenStream(server.Url()));
        EXPECT_EQ(ReadAt(5, 5), ToBytes("56789"));
    }
}

TEST_F(WinRTHttpStream, NeverHandsOutAByteBeyondTheRangeOfItsAnswer) {
    ScriptedServer server({kDescription, kDescription,
                           MakeReply(206, {"Content-Range: bytes 2-3/10", kTag, kDate}, "23xxxx"),
                           MakePart(4, "456789")});
    ASSERT_TRUE(OpenStream(server.Url()));
    EXPECT_EQ(ReadAt(2, 8), ToBytes("23456789"));
}

// A file whose first answer gave no length.
TEST_F(WinRTHttpStream, OnAFileOfUnknownLengthTheServerTellsWhereItEnds) {
    const std::string description = MakeReply(200, {"Accept-Ranges: bytes", kTag, kDate});
    const std::string pastTheEnd = MakeReply(416, {"Content-Range: bytes */10", kTag, kDate});
    const struct {
        const char* name;
        UINT64 position;
        std::string reply;
        std::optional<Bytes> bytes;
        UINT64 size;
    } cases[] = {
        {"at the end", 10, pastTheEnd, Bytes(), 10},
        {"past the end", 12, pastTheEnd, Bytes(), 10},
        {"an empty file", 0, MakeReply(416, {"Content-Range: bytes */0"}), Bytes(), 0},
        {"before the end it names", 5, pastTheEnd, std::nullopt, 0},
        {"no length", 10, MakeReply(416, {kTag, kDate}), std::nullopt, 0},
        // The largest totals would be taken for an unknown length, which a later answer may then set.
        {"a total of 2^63", 0, MakePart(0, "01", kTag, kDate, "9223372036854775808"), std::nullopt, 0},
        {"a total of 2^64 - 1", 0, MakePart(0, "01", kTag, kDate, "18446744073709551615"), std::nullopt, 0},
        {"the largest total", 0, MakePart(0, "01", kTag, kDate, "9223372036854775807"), ToBytes("01"),
         INT64_MAX}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedServer server({description, description, test.reply});
        ASSERT_TRUE(OpenStream(server.Url()));
        EXPECT_EQ(ReadAt(test.position, 2), test.bytes);
        EXPECT_EQ(Get(stream, &IRandomAccessStream::get_Size), test.size);
    }
}

// No client can tell the two versions apart: neither the length nor a validator differs.
TEST_F(WinRTHttpStream, WithNoValidatorAReplacedFileOfTheSameLengthIsMixedWithTheOldOne) {
    const std::string description = MakeReply(200, {"Accept-Ranges: bytes", "Content-Length: 10"});
    ScriptedServer server({description, description, MakeReply(206, {"Content-Range: bytes 0-4/10"}, "01234"),
                           MakeReply(206, {"Content-Range: bytes 5-9/10"}, "ABCDE")});
    ASSERT_TRUE(OpenStream(server.Url()));
    EXPECT_EQ(ReadAt(0, 10), ToBytes("01234ABCDE"));
}

// As when a proxy caps open-ended ranges.
TEST_F(WinRTHttpStream, AnAnswerThatEndsEarlyIsContinuedWhereItStopped) {
    ScriptedServer server(
        {kDescription, kDescription, MakePart(2, "23"), MakePart(4, "456"), MakePart(7, "789")});
    ASSERT_TRUE(OpenStream(server.Url()));
    EXPECT_EQ(ReadAt(2, 100), ToBytes("23456789"));
    EXPECT_EQ(Position(), 10u);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    for (size_t index = 2; const char* range : {"bytes=2-", "bytes=4-", "bytes=7-"}) {
        EXPECT_NE(requests[index++].find(std::string("Range: ") + range + "\r\n"), std::string::npos)
            << range;
    }
}

TEST_F(WinRTHttpStream, AReadThatHangsCanBeCancelled) {
    ScriptedServer server({kDescription, kDescription});
    ASSERT_TRUE(OpenStream(server.Url()));
    const auto read =
        Get(stream, &IInputStream::ReadAsync, Make<MemoryBuffer>(4), 4, InputStreamOptions::None);
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 3; }));
    EXPECT_EQ(FindIdentityFaults(read.Get(), ListPluginInterfaces()), std::vector<std::string>());
    // The read alone keeps the stream alive.
    stream.Reset();
    plugin.CloseMedia(player);
    EXPECT_EQ(Get(read, &IAsyncInfo::get_Status), Started);
    Call(read, &IAsyncInfo::Cancel);
    EXPECT_TRUE(WaitUntil([&] { return Get(read, &IAsyncInfo::get_Status) == Canceled; }));
}

}  // namespace
}  // namespace Pelora::Testing
