// net/mediaserver/tests/ZmfHandlesTest.cpp
//
// The handles of legacy-engine exchanges: a plain legacy codec without an
// owner; with one, script values behind legacy representatives written in
// the owner's encoding (marker 17 and encoding 3 for owners that choose no
// other), typed objects read as script values, and script errors reported
// with the write or read given up.
#include <memory>

#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/OwnerEncoding.h"
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "net/mediaserver/ScriptBridgedZmf0Writer.h"
#include "net/mediaserver/ZmfReaderHandle.h"
#include "net/mediaserver/ZmfWriterHandle.h"
#include "player/core/CorePlayer.h"
#include "runtime/builtins/bytes/tests/SerialisationTestSupport.h"

namespace tvmplus::serialisation_test {
namespace {

class ZmfHandlesTest : public SerialisationFixture {
protected:
    void SetUp() override
    {
        SerialisationFixture::SetUp();
        m_player = std::make_unique<CorePlayer>(core()->gc());
    }
    void TearDown() override
    {
        m_player.reset();
        SerialisationFixture::TearDown();
    }
    CorePlayer* player() { return m_player.get(); }
    ScriptAtom representative(Atom value)
    {
        LegacyScriptObject* made = m_player->newLegacyObject(0);
        made->setBridgedValue(uint64_t(value));
        return ScriptAtom::object(made);
    }
    // {v: value} as a legacy object, written through a handle.
    Bytes writeHolding(ScriptObject* owner, ScriptAtom value, bool* ok = nullptr)
    {
        LegacyScriptObject* holder = m_player->newLegacyObject(0);
        holder->setMember(m_player->internString("v"), value, 0);
        ZmfWriterHandle handle(owner, player(), false);
        const bool whole = handle->writeValue(ScriptAtom::object(holder), true);
        if (ok)
            *ok = whole;
        const BigEndianWriter& out = handle->buffer();
        return Bytes(out.data(), out.data() + out.size());
    }
    // The script value behind the member "v" of the legacy object read.
    Atom readHeld(ScriptObject* owner, const Bytes& bytes)
    {
        ZmfReaderHandle handle(owner, bytes.data(), int32_t(bytes.size()), player(), false);
        ScriptAtom value;
        EXPECT_TRUE(handle->readValue(value, true));
        if (!value.isObject())
            return kUndefinedAtom;
        LegacyMemberRecord* record = value.objectValue()->findMember(m_player->internString("v"));
        if (!record || !record->value.isObject() || record->value.objectValue()->kind() != kKindBridged)
            return kUndefinedAtom;
        return Atom(record->value.objectValue()->bridgedValue());
    }

private:
    std::unique_ptr<CorePlayer> m_player;
};

TEST_F(ZmfHandlesTest, WithoutAnOwnerTheLegacyCodecAlone)
{
    MethodFrameGuard frame(entry());
    ZmfWriterHandle writer(nullptr, player(), true);
    EXPECT_EQ(writer.bridged(), nullptr);
    ASSERT_NE(writer.codec(), nullptr);
    // A representative is written as undefined: this codec knows no script values.
    EXPECT_EQ(writeHolding(nullptr, representative(intToAtom(1))), (Bytes { 3, 0, 1, 'v', 6, 0, 0, 9 }));
    writer.reset();
    EXPECT_EQ(writer.codec(), nullptr);
}

TEST_F(ZmfHandlesTest, ScriptValuesTravelInEncoding3AfterMarker17)
{
    MethodFrameGuard frame(entry());
    ScriptObject* owner = newObject();
    EXPECT_EQ(ownerObjectEncoding(owner), 3);
    ArrayObject* pair = newArray({ intToAtom(1), intToAtom(2) });
    const Bytes bytes = writeHolding(owner, representative(pair->toAtom()));
    EXPECT_EQ(bytes, (Bytes { 3, 0, 1, 'v', 17, 9, 5, 1, 4, 1, 4, 2, 0, 0, 9 }));
    EXPECT_EQ(text(readHeld(owner, bytes)), "1,2");
    // Without an owner the reader cannot parse encoding 3 and gives up.
    ZmfReaderHandle plain(nullptr, bytes.data(), int32_t(bytes.size()), player(), false);
    ScriptAtom value;
    EXPECT_FALSE(plain->readValue(value, true));
}

TEST_F(ZmfHandlesTest, TypedObjectsReadAsScriptValues)
{
    MethodFrameGuard frame(entry());
    ClassClosure* point = programClass("Point");
    toplevel()->registerClassAlias(core()->internStringLatin1("P"), point);
    const Bytes bytes { 3, 0, 1, 'v', 16, 0, 1, 'P', 0, 1, 'x', 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0,
        0, 9 };
    const Atom back = readHeld(newObject(), bytes);
    ASSERT_TRUE(atomIsObject(back));
    EXPECT_EQ(atomPointer<ScriptObject>(back)->traits(), point->instanceTraits());
    EXPECT_EQ(text(get(back, "x")), "1");
}

TEST_F(ZmfHandlesTest, ScriptErrorsAreReportedAndEndTheExchange)
{
    MethodFrameGuard frame(entry());
    // An externalizable class without an alias cannot be written (2004).
    ScriptObject* ext = newInstance(programClass("Ext"));
    bool ok = true;
    writeHolding(newObject(), representative(ext->toAtom()), &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(consoleText().find("2004"), std::string::npos) << consoleText();
}

} // namespace
} // namespace tvmplus::serialisation_test
