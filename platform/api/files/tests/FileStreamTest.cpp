// platform/api/files/tests/FileStreamTest.cpp: FileStream.open — the modes
// and the checks of each call, the 4096-byte buffer that never spans a
// block boundary of the file, writes that land where the stream position
// said even after buffered reads, the deferred flush, and typed data in
// the bytes a byte array would hold.
#include "platform/api/files/SyncFileStream.h"
#include "platform/api/files/tests/FileStreamFixture.h"

#include <cmath>

namespace tvmplus::player_vm_test {
namespace {

// Drives synchronous FileStreams against real files and compares what the stream reports with what
// the disk holds. A test puts a file, opens it through opened, transfers data, and reads the file
// back with contents, which goes past the stream's buffer. Written data is therefore looked at
// only after a close or a message pass, except where the test is about data that still waits. The
// position is the state that reads, writes and truncate share, and most of the tests check that
// buffering never shifts it.
TEST_F(FileStreamTest, ModesAndDirectionsAreCheckedBeforeAnyTransfer)
{
    put("ten", "0123456789");
    // A null mode reads; the modes are spelled exactly.
    FileStreamObject* reader = opened("ten", nullptr);
    EXPECT_EQ(reader->getBytesAvailable(), 10u);
    int32_t error = 0;
    // With an error pointer, opened stores the id and expects nothing itself, so a failing open
    // can be examined. "Read" differs from the valid mode by its capital alone and is refused with
    // 2004.
    opened("ten", "Read", false, &error);
    EXPECT_EQ(error, 2004);
    opened("missing", "read", false, &error);
    EXPECT_EQ(error, 3003);
    std::filesystem::create_directories(under("folder"));
    opened("folder", "update", false, &error);
    EXPECT_EQ(error, 3006);

    FileStreamObject* writer = opened("out/new", "write");
    EXPECT_TRUE(present("out/new")) << "parents made, file created";
    // This opens "ten" a second time while reader still has it. Nothing is written through it, so
    // the file keeps its 10 bytes for the checks below.
    FileStreamObject* appender = opened("ten", "append");
    FileStreamObject* none = newStream();
    // The calls run in this order on three shared streams and one that was never opened. A call in
    // the wrong direction gets the same 2029 as one on an unopened stream. For the position, -1 is
    // a bad value (2006), while Infinity passes that check and fails as unreachable (2038).
    const struct {
        const char* what;
        std::function<void()> call;
        int32_t error;
    } cases[] = {
        { "no stream", [&] { none->readByte(); }, 2029 },
        { "no stream's position", [&] { none->getPosition(); }, 2029 },
        { "read on a write stream", [&] { writer->readByte(); }, 2029 },
        { "write on a read stream", [&] { reader->writeByte(1); }, 2029 },
        { "truncate on a read stream", [&] { reader->truncate(); }, 2029 },
        { "position of an append stream", [&] { appender->setPosition(0); }, 2037 },
        { "negative position", [&] { reader->setPosition(-1); }, 2006 },
        { "NaN read-ahead", [&] { reader->setReadAhead(NAN); }, 2006 },
        { "no position reaches Infinity", [&] { reader->setPosition(INFINITY); }, 2038 },
        { "null bytes", [&] { reader->readBytes(nullptr, 0, 0); }, 2007 },
        { "bad encoding", [&] { reader->setObjectEncoding(1); }, 2008 },
        { "bad endian", [&] { reader->setEndian(str("middle")); }, 2008 },
        { "null file", [&] { none->open(nullptr, nullptr); }, 2007 },
        { "File without path", [&] { none->open(FileObject::make(toplevel, std::nullopt), nullptr); }, 2037 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised(c.call), c.error) << c.what;
    EXPECT_EQ(appender->getPosition(), 10.0) << "an append stream starts at the end";
    // Infinity is a valid read-ahead, although NaN was refused above and Infinity was refused as a
    // position.
    reader->setReadAhead(INFINITY);
    EXPECT_TRUE(std::isinf(reader->getReadAhead()));

    reader->close();
    EXPECT_EQ(raised([&] { reader->readByte(); }), 2029) << "closed";
    EXPECT_EQ(raised([&] { reader->close(); }), 0) << "a second close is harmless";
    // This close is not wrapped in raised: on a stream that was never opened it must simply
    // return.
    none->close();
}

TEST_F(FileStreamTest, TypedReadsTakeWholeValuesOrNothing)
{
    // The explicit length takes the three bytes as they are, with no terminator counted.
    put("three", std::string("\x01\x02\x03", 3));
    FileStreamObject* in = opened("three", "read");
    // An int needs four bytes and only three are there, so the call fails with 2030 before it
    // moves the position.
    EXPECT_EQ(raised([&] { in->readInt(); }), 2030);
    EXPECT_EQ(in->getBytesAvailable(), 3u) << "nothing consumed";
    // The value is 0x0102, or 258: the read began at the first byte, which shows that the failed
    // readInt took none, and the high byte comes first by default.
    EXPECT_EQ(in->readShort(), 0x0102);
    put("ten", "0123456789");
    FileStreamObject* all = opened("ten", "read");
    ByteArrayObject* target = bytes();
    all->readBytes(target, 0, 0);
    EXPECT_EQ(contentOf(target), "0123456789") << "length 0 reads what is available";
    EXPECT_EQ(all->getBytesAvailable(), 0u);
}

TEST_F(FileStreamTest, ARefillEndsAtTheFilesNextBlockBoundary)
{
    // Bytes changed behind the stream's back show what the buffer holds:
    // from 4000 it holds the 96 bytes to 4096 and no more.
    put("blocks", std::string(8192, 'a'));
    FileStreamObject* in = opened("blocks", "read");
    in->setPosition(4000);
    // One byte is enough to make the stream fill its buffer, here with 4000 to 4095. Without this
    // read nothing would be buffered when the file changes.
    EXPECT_EQ(in->readUnsignedByte(), uint32_t('a'));
    // The new content is exactly as long as the old, so the positions keep their meaning and only
    // the letter tells buffered bytes from fresh ones.
    std::string changed(8192, 'b');
    put("blocks", changed);
    ByteArrayObject* target = bytes();
    // One of the 96 buffered bytes is used up, so 95 are left. The request takes those, 4001 to
    // 4095, and needs one more byte, at 4096, from the changed file.
    in->readBytes(target, 0, 96);
    const std::string got = contentOf(target);
    EXPECT_EQ(got.substr(0, 95), std::string(95, 'a')) << "buffered up to 4096";
    EXPECT_EQ(got.substr(95), "b") << "the byte at 4096 comes from a new refill";
}

TEST_F(FileStreamTest, WritesLandAtTheStreamPositionWhateverTheReadsBefore)
{
    put("update", std::string(10000, '.'));
    FileStreamObject* stream = opened("update", "update");
    ByteArrayObject* head = bytes();
    // The script has read 10 bytes, but the buffer may have taken more from the file. The next
    // write must go to offset 10, not to where the refill ended.
    stream->readBytes(head, 0, 10);
    stream->writeUTFBytes(str("AB"));
    // A write run after reads, then more reads: the run is written first.
    EXPECT_EQ(stream->readUnsignedByte(), uint32_t('.'));
    // The jump leaves the first block, so "AB" and "CD" land in different parts of the file, and
    // both must be there after close.
    stream->setPosition(5000);
    stream->writeUTFBytes(str("CD"));
    stream->close();
    std::string expected(10000, '.');
    // Both replacements swap two characters for two, so the expected length stays 10000: writing
    // in update mode neither inserts nor cuts.
    expected.replace(10, 2, "AB");
    expected.replace(5000, 2, "CD");
    EXPECT_EQ(contents("update"), expected);

    // A large write replaces what the buffer held of the file.
    put("window", std::string(8192, '.'));
    FileStreamObject* window = opened("window", "update");
    EXPECT_EQ(window->readUnsignedByte(), uint32_t('.'));
    // The write starts at 1, after the byte just read, and covers 1 to 5000. Its length argument 0
    // means the whole array, and 5000 bytes are more than the 4096-byte buffer can hold.
    window->writeBytes(bytes(std::string(5000, 'X')), 0, 0);
    // Offset 2 was in the buffer as "." before the write. Reading "X" there shows that the old
    // buffered bytes are no longer used.
    window->setPosition(2);
    EXPECT_EQ(window->readUnsignedByte(), uint32_t('X'));
    window->close();
    // One old byte, 5000 new ones and the next old byte make 5002, so the run is checked at both
    // of its edges.
    EXPECT_EQ(contents("window").substr(0, 5002), "." + std::string(5000, 'X') + ".");

    // Append writes go to the end, buffered or not.
    FileStreamObject* appender = opened("window", "append");
    appender->writeUTFBytes(str("tail"));
    // The four bytes of "tail" may still be buffered when this large write comes. They have to
    // reach the file first, or the order would be reversed.
    appender->writeBytes(bytes(std::string(5000, 'Y')), 0, 0);
    appender->close();
    // The earlier write stayed inside the file, so its old end is still 8192, and everything after
    // that was appended.
    EXPECT_EQ(contents("window").substr(8192), "tail" + std::string(5000, 'Y'));
}

TEST_F(FileStreamTest, ASmallWriteWaitsForTheMessagePassOrClose)
{
    FileStreamObject* out = opened("small", "write");
    out->writeUTFBytes(str("abc"));
    EXPECT_EQ(contents("small"), "") << "still buffered in the same script step";
    // The message pass writes the waiting bytes while the stream stays open, so the script doesn't
    // have to close it for others to see the data.
    player()->processMessageQueue(1000);
    EXPECT_EQ(contents("small"), "abc");
    out->writeUTFBytes(str("de"));
    // The position is 5, counting the buffered "de". Cutting there must keep those two bytes, so
    // they can't be dropped or left out of the count.
    out->truncate();
    out->close();
    EXPECT_EQ(contents("small"), "abcde");

    // truncate cuts the file at the position.
    FileStreamObject* cut = opened("small", "update");
    cut->setPosition(2);
    cut->truncate();
    // After the cut the position is the new end of the file, so nothing is left to read, although
    // "cde" followed it a moment ago.
    EXPECT_EQ(cut->getBytesAvailable(), 0u);
    cut->close();
    EXPECT_EQ(contents("small"), "ab");
}

TEST_F(FileStreamTest, TypedDataHasTheBytesOfAByteArray)
{
    // The same writes into a byte array and into the file, in both
    // encodings and byte orders.
    for (const uint32_t encoding : { 0u, 3u })
        for (const char* order : { "bigEndian", "littleEndian" }) {
            // Names the order and the encoding in a failure, since the same checks run in four
            // rounds.
            SCOPED_TRACE(std::string(order) + " " + std::to_string(encoding));
            ByteArrayObject* expected = bytes();
            // Each round writes the same file again. The comparison covers the whole file, so
            // bytes left over from a longer round would show.
            FileStreamObject* out = opened("typed", "write");
            out->setObjectEncoding(encoding);
            out->setEndian(str(order));
            // The byte array gets the same encoding and byte order before its first write, since
            // these settings decide which bytes the values become.
            callByDispatchId(toplevel, expected, builtinlib::ByteArrayDispatch::objectEncoding_set,
                core()->uintToAtom(encoding));
            toplevel->setPublicProperty(expected->toAtom(), str("endian"), str(order)->toAtom());
            ScriptObject* record
                = hold(toplevel->builtinClass(builtinlib::classes::Object)->newPlainInstance());
            toplevel->setPublicProperty(record->toAtom(), str("name"), str("vanilla")->toAtom());
            out->writeInt(1);
            out->writeUTF(str("scoop"));
            out->writeDouble(2.5);
            out->writeObject(record->toAtom());
            callByDispatchId(toplevel, expected, builtinlib::ByteArrayDispatch::writeInt, intToAtom(1));
            callByDispatchId(
                toplevel, expected, builtinlib::ByteArrayDispatch::writeUTF, str("scoop")->toAtom());
            callByDispatchId(
                toplevel, expected, builtinlib::ByteArrayDispatch::writeDouble, core()->doubleToAtom(2.5));
            callByDispatchId(
                toplevel, expected, builtinlib::ByteArrayDispatch::writeObject, record->toAtom());
            out->close();
            EXPECT_EQ(contents("typed"), contentOf(expected));
            if (std::string(order) == "littleEndian") {
                // The int 1 in little-endian order is 01 00 00 00. This pins the order down by
                // itself, as the comparison above would also pass if both sides shared a wrong
                // one. The length 4 keeps the zero bytes in the string.
                EXPECT_EQ(contents("typed").substr(0, 4), std::string("\x01\0\0\0", 4));
            }

            FileStreamObject* in = opened("typed", "read");
            // The settings belong to the stream and not to the file, so the reader has to be given
            // them again before its first typed read.
            in->setObjectEncoding(encoding);
            in->setEndian(str(order));
            EXPECT_EQ(in->readInt(), 1);
            EXPECT_EQ(textOf(in->readUTF()), "scoop");
            EXPECT_EQ(in->readDouble(), 2.5);
            const Atom back = in->readObject();
            // Stops the test here if no object came back, because the next line looks up a
            // property on it.
            ASSERT_TRUE(atomIsObject(back));
            EXPECT_EQ(textOf(atomPointer<String>(toplevel->getPublicProperty(back, str("name")))), "vanilla");
            // Nothing is left over, so the reads together took exactly as many bytes as the writes
            // had made.
            EXPECT_EQ(in->getBytesAvailable(), 0u);
            in->close();
        }
}

TEST_F(FileStreamTest, PreventBackupSurvivesAWriteOpen)
{
    put("kept", "x");
    FileObject* file = at("kept");
    file->setPreventBackup(true);
    // The stream is opened by hand because opened would make a File of its own, and here the one
    // that was marked has to go through the open.
    FileStreamObject* out = newStream();
    out->open(file, str("write"));
    out->close();
    EXPECT_TRUE(file->getPreventBackup());
}

} // namespace
} // namespace tvmplus::player_vm_test
