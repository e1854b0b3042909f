// net/mediaserver/tests/PlayerZmf3CodecTest.cpp
//
// The player's encoding-3 hooks: content of version 9 or lower writes a
// dictionary as a plain object and refuses dictionaries and vectors on
// reading; newer content uses the base codec's forms.
#include "net/mediaserver/PlayerZmf3Codec.h"
#include "runtime/builtins/bytes/tests/SerialisationTestSupport.h"

namespace tvmplus::serialisation_test {
namespace {

class PlayerZmf3CodecTest : public SerialisationFixture { };

TEST_F(PlayerZmf3CodecTest, OlderContentKnowsNoDictionariesOrVectors)
{
    MethodFrameGuard frame(entry());
    Atom argv[1] = { kNullObjectAtom };
    ScriptObject* dictionary
        = atomPointer<ScriptObject>(classOf(builtinlib::classes::Dictionary)->construct(0, argv));
    dictionary->setAtomProperty(core()->internStringLatin1("k")->toAtom(), intToAtom(1));
    for (int32_t version : { 9, 10 }) {
        ByteArrayObject* ba = newByteArray();
        PlayerZmf3Writer writer(toplevel(), ba->stream(), version);
        writer.writeAtom(dictionary->toAtom());
        EXPECT_EQ(contents(ba)[0], version <= 9 ? 0x0A : 0x11) << version;
    }
    const Bytes kStreams[] = { { 0x0D, 0x01, 0x00 }, { 0x0E, 0x01, 0x00 }, { 0x0F, 0x01, 0x00 },
        { 0x10, 0x01, 0x00, 0x03, '*' }, { 0x11, 0x01, 0x00 } };
    for (const Bytes& bytes : kStreams) {
        for (int32_t version : { 9, 10 }) {
            ByteArrayObject* ba = newByteArray(bytes);
            const Outcome out = outcome([&] {
                PlayerZmf3Reader reader(toplevel(), ba->stream(), version);
                return reader.readAtom();
            });
            if (version <= 9)
                expectError(out, "RangeError", 2006);
            else
                EXPECT_EQ(out.errorId, 0) << int(bytes[0]);
        }
    }
}

} // namespace
} // namespace tvmplus::serialisation_test
