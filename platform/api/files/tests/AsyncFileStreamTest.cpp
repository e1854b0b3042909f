// platform/api/files/tests/AsyncFileStreamTest.cpp: FileStream.openAsync —
// a thread of the stream's own writes and reads ahead, and what it did
// reaches script as events in order on the player's thread: output
// progress then "close" for writes, progress then "complete" for reads,
// "ioError" for a failure, with the read-ahead limit bounding the buffer.
#include "platform/api/files/AsyncFileStream.h"
#include "gen/platform/OutputProgressEvent.h"
#include "platform/api/files/tests/FileStreamFixture.h"

namespace tvmplus::player_vm_test {
namespace {

using AsyncFileStreamTest = FileStreamTest;

// Write and close are both queued before the test first settles, so the log is expected to hold
// one merged line, 0 bytes pending of 100.
TEST_F(AsyncFileStreamTest, WritesQueuedAndClosedInOneStepTellOneOutputProgressThenClose)
{
    std::vector<std::string>& heard = newLog();
    FileStreamObject* out = opened("async/out", "write", true);
    listen(out, heard);
    out->writeBytes(bytes(std::string(100, 'w')), 0, 0);
    out->close();
    // Nothing has been settled yet, so the refusal comes from the call to close itself and does
    // not wait for the thread or the "close" event.
    EXPECT_EQ(raised([&] { out->writeByte(1); }), 2029) << "closed at once for script";
    ASSERT_TRUE(settleUntil([&] { return !heard.empty() && heard.back() == "close"; }));
    EXPECT_EQ(heard, (std::vector<std::string> { "outputProgress 0 100", "close" }));
    EXPECT_EQ(contents("async/out"), std::string(100, 'w'));

    // Closed with nobody listening, a large write is still written whole.
    FileStreamObject* quiet = opened("async/quiet", "write", true);
    const std::string megabyte(1 << 20, 'q');
    quiet->writeBytes(bytes(megabyte), 0, 0);
    quiet->close();
    // With no listener there is no event to wait for, so the file itself is polled. contents()
    // returns an empty string for a file it cannot open, so a missing or half-written file simply
    // counts as not done yet.
    EXPECT_TRUE(settleUntil([&] { return contents("async/quiet").size() == megabyte.size(); }));
}

TEST_F(AsyncFileStreamTest, AReadTellsProgressToTheWholeFileThenComplete)
{
    std::string data;
    // A repeating alphabet rather than one letter, so that a block read twice or put in the wrong
    // place shows up in the comparison below.
    for (int i = 0; i < 20000; ++i)
        data += char('a' + i % 26);
    put("twenty", data);
    std::vector<std::string>& heard = newLog();
    FileStreamObject* in = opened("twenty", "read", true);
    listen(in, heard);
    ASSERT_TRUE(settleUntil([&] { return !heard.empty() && heard.back() == "complete"; }));
    // Guards the index in the next check: size() is unsigned, so with a single line size() - 2
    // would wrap round to a huge index.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[heard.size() - 2], "progress 20000 20000");
    // How many progress lines come depends on the thread's timing, so the earlier ones are checked
    // by prefix alone. The bound i + 1 leaves out the final "complete".
    for (size_t i = 0; i + 1 < heard.size(); ++i)
        EXPECT_EQ(heard[i].rfind("progress ", 0), 0u) << heard[i];
    // Completing takes nothing from the buffer: all the bytes wait there until script reads them.
    // The length of 0 passed to readBytes below then means everything available.
    EXPECT_EQ(in->getBytesAvailable(), 20000u);
    ByteArrayObject* all = bytes();
    in->readBytes(all, 0, 0);
    EXPECT_EQ(contentOf(all), data);
    EXPECT_EQ(raised([&] { in->readByte(); }), 2030);

    // Moving back reads again and completes again.
    in->setPosition(19990);
    // From 19990 to the end at 20000 is 10 bytes. The thread has to fetch them again, hence the
    // wait.
    ASSERT_TRUE(settleUntil([&] { return in->getBytesAvailable() == 10; }));
    // 19990 % 26 is 22, so the byte expected is 'w'.
    EXPECT_EQ(in->readUnsignedByte(), uint32_t(data[19990]));
    in->close();
}

// A headless frame settles the streams' threads before its message pass:
// what a thread could do by then is told in that one pass, however slowly
// the machine ran it.
TEST_F(AsyncFileStreamTest, SettledStreamsHaveTheirWorkToldInTheNextMessagePass)
{
    put("twenty", std::string(20000, 't'));
    std::vector<std::string>& read = newLog();
    FileStreamObject* in = opened("twenty", "read", true);
    listen(in, read);
    std::vector<std::string>& written = newLog();
    FileStreamObject* out = opened("async/settled", "write", true);
    listen(out, written);
    out->writeBytes(bytes(std::string(100, 'w')), 0, 0);
    out->close();

    ASSERT_TRUE(AsyncFileStream::settleAll(*player(), std::chrono::seconds(10)));
    player()->processMessageQueue(1000);
    // The whole log can be compared because the single pass finds the read finished. The earlier
    // test polls as the thread works and has to accept any number of progress lines.
    EXPECT_EQ(read, (std::vector<std::string> { "progress 20000 20000", "complete" }));
    EXPECT_EQ(written, (std::vector<std::string> { "outputProgress 0 100", "close" }));
    in->close();

    // A file many reads long: the thread runs a few reads ahead and then
    // waits for the player, so each pass must find the next reads told.
    put("long", std::string(40 * AsyncFileStream::kReadSize, 'l'));
    std::vector<std::string>& heard = newLog();
    FileStreamObject* big = opened("long", "read", true);
    listen(big, heard);
    // The empty check has to come before back(), which is undefined on an empty vector. The cap of
    // 100 passes for 40 reads' worth of data turns a stalled stream into a failure instead of an
    // endless loop.
    for (int pass = 0; pass < 100 && (heard.empty() || heard.back() != "complete"); ++pass) {
        const size_t before = heard.size();
        ASSERT_TRUE(AsyncFileStream::settleAll(*player(), std::chrono::seconds(10)));
        player()->processMessageQueue(1000);
        ASSERT_GT(heard.size(), before) << "pass " << pass << " found nothing told";
    }
    // Catches a loop that used up its passes with progress still arriving.
    EXPECT_EQ(heard.back(), "complete");
    big->close();
}

TEST_F(AsyncFileStreamTest, ObjectsOfTheLegacyEncodingReadFromTheBuffer)
{
    FileStreamObject* out = opened("legacy", "write");
    // The encoding is a setting of the stream, not something taken from the file, so the reading
    // stream below is given the same 0 before readObject.
    out->setObjectEncoding(0);
    ScriptObject* record = hold(toplevel->builtinClass(builtinlib::classes::Object)->newPlainInstance());
    toplevel->setPublicProperty(record->toAtom(), str("flavour"), str("lemon")->toAtom());
    out->writeObject(record->toAtom());
    // An int behind the object shows where the object's reader stops: exactly 4 bytes must remain
    // and they must decode to 9.
    out->writeInt(9);
    out->close();
    std::vector<std::string>& heard = newLog();
    FileStreamObject* in = opened("legacy", "read", true);
    listen(in, heard);
    ASSERT_TRUE(settleUntil([&] { return !heard.empty() && heard.back() == "complete"; }));
    in->setObjectEncoding(0);
    const Atom back = in->readObject();
    ASSERT_TRUE(atomIsObject(back));
    EXPECT_EQ(textOf(atomPointer<String>(toplevel->getPublicProperty(back, str("flavour")))), "lemon");
    EXPECT_EQ(in->getBytesAvailable(), 4u) << "only the object's bytes were taken";
    EXPECT_EQ(in->readInt(), 9);
    in->close();
}

TEST_F(AsyncFileStreamTest, ReadAheadBoundsTheBuffer)
{
    put("big", std::string(100000, 'r'));
    FileStreamObject* in = newStream();
    // Set before openAsync, so the limit already holds when the thread begins to read.
    in->setReadAhead(1000);
    in->openAsync(at("big"), nullptr);
    auto* stream = static_cast<AsyncFileStream*>(in->stream());
    uint64_t taken = 0;
    ByteArrayObject* chunk = bytes();
    ASSERT_TRUE(settleUntil([&] {
        const uint32_t available = in->getBytesAvailable();
        // Checked at each poll as well as at the end. The bound comes to 9191 bytes, far below the
        // file's 100000, so a thread that ignored the limit would be noticed.
        EXPECT_LE(stream->bufferHighWater(), 1000u + 8191u);
        if (available > 0) {
            // Takes at most 700 bytes a time, less than the limit, so the thread must keep
            // refilling behind the reader: 100000 bytes need at least 143 such reads. The guard
            // above keeps a length of 0, which asks for everything, from being passed.
            in->readBytes(chunk, 0, std::min<uint32_t>(available, 700));
            taken = uint64_t(in->getPosition());
        }
        return taken == 100000;
    }));
    EXPECT_LE(stream->bufferHighWater(), 1000u + 8191u);
    EXPECT_GE(stream->bufferHighWater(), 1000u) << "it did read ahead to the limit";
    in->close();
}

TEST_F(AsyncFileStreamTest, TruncateFollowsTheQueuedWrites)
{
    // The old content is longer than what is written, so a truncate that did nothing would leave
    // dots behind.
    put("cut", std::string(50, '.'));
    std::vector<std::string>& heard = newLog();
    FileStreamObject* stream = opened("cut", "update", true);
    listen(stream, heard);
    stream->writeUTFBytes(str("abcdefghij"));
    stream->setPosition(5);
    stream->writeUTFBytes(str("XY"));
    // The position is 5 + 2 = 7 here, so 7 bytes remain. Were the cut made ahead of the queued
    // writes, the ten letters would lengthen the file again and "abcdeXYhij" would be left.
    stream->truncate();
    stream->close();
    ASSERT_TRUE(settleUntil([&] { return !heard.empty() && heard.back() == "close"; }));
    EXPECT_EQ(contents("cut"), "abcdeXY");
}

TEST_F(AsyncFileStreamTest, FailuresArriveAsIOErrorEvents)
{
    std::vector<std::string>& heard = newLog();
    FileStreamObject* in = newStream();
    // Listening starts before the open, since the event is the one sign of failure script gets:
    // openAsync itself returns normally.
    listen(in, heard);
    EXPECT_EQ(raised([&] { in->openAsync(at("missing"), str("read")); }), 0) << "no exception";
    ASSERT_TRUE(settleUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string> { "ioError 3003" }));
    EXPECT_EQ(raised([&] { in->readByte(); }), 2029) << "detached after the error";

    FileStreamObject* appender = opened("log", "append", true);
    // A wrong call on an open stream still raises at once in the caller; it does not become an
    // "ioError" event.
    EXPECT_EQ(raised([&] { appender->setPosition(0); }), 2037);
    appender->close();
}

TEST_F(AsyncFileStreamTest, AStreamNobodyHoldsStillCompletes)
{
    put("small", "scoops");
    std::vector<std::string>& heard = newLog();
    {
        FileStreamObject* in = newStream(false);
        // The listener is held separately from the stream, so the callback survives the collection
        // whatever becomes of the test's references to the stream.
        in->addEventListener(str("complete"),
            hold(listener([&](EventObject*) { heard.push_back("complete"); })), false, 0, false);
        in->openAsync(at("small"), nullptr);
    }
    // Collects before anything is settled. The event can arrive afterwards only if the open stream
    // is kept alive by something other than this test.
    core()->gc()->collect(false);
    ASSERT_TRUE(settleUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string> { "complete" }));
}

TEST_F(AsyncFileStreamTest, OutputProgressEventKeepsItsNumbers)
{
    ClassClosure* type = platformClass(platformlib::classes::OutputProgressEvent);
    // Slot 0 carries the class and is not counted as an argument, which is why six atoms go with a
    // count of 5 in construct.
    Atom argv[6] = { type->toAtom(), str("outputProgress")->toAtom(), kFalseAtom, kFalseAtom,
        core()->doubleToAtom(3), core()->doubleToAtom(7) };
    auto* event = hold(atomPointer<EventObject>(type->construct(5, argv)));
    // The numbers are read from the copy, so a clone that kept just the basic event properties
    // would fail.
    auto* copy = atomPointer<EventObject>(toplevel->callPublicMethod(event, str("clone")));
    EXPECT_EQ(core()->atomToNumber(RaisingFixture::read(copy, "bytesPending")), 3);
    EXPECT_EQ(core()->atomToNumber(RaisingFixture::read(copy, "bytesTotal")), 7);
    EXPECT_EQ(textOf(atomPointer<String>(toplevel->callPublicMethod(event, str("toString")))),
        "[OutputProgressEvent type=\"outputProgress\" bubbles=false cancelable=false eventPhase=2 "
        "bytesPending=3 bytesTotal=7]");
}

} // namespace
} // namespace tvmplus::player_vm_test
