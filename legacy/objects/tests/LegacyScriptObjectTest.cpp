// legacy/objects/tests/LegacyScriptObjectTest.cpp: members, attributes,
// versions, prototypes and iteration of legacy objects.
#include "legacy/objects/ScriptMemberIndex.h"
#include "legacy/objects/tests/LegacyFixture.h"
#include "runtime/vm/core/Atom.h"

#include <string>
#include <vector>

namespace {

// memberNames() lists an object's members in iteration order, which lets the tests compare whole
// member arrays after growth, deletion and compaction.
class LegacyScriptObjectTest : public LegacyFixture {
protected:
    std::vector<std::string> memberNames(LegacyScriptObject* object)
    {
        std::vector<std::string> names;
        LegacyScriptObject::Iterator it;
        LegacyScriptObject::beginIteration(it, object, false);
        // A null record means either the end or a member array that changed underway, so the loop
        // body must not add members to the object.
        while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(it)) {
            // The text is a heap buffer owned by the caller; push_back copies it into a
            // std::string before it is freed.
            char* bytes = record->getName().copyUTF8Text();
            names.push_back(bytes);
            std::free(bytes);
        }
        return names;
    }
};

TEST_F(LegacyScriptObjectTest, CapacityGrowsAndTheNinthMemberMakesAnIndex)
{
    // A requested capacity of 0 still gives four slots.
    LegacyScriptObject* object = newObject(0);
    EXPECT_EQ(object->memberCapacity(), 4u);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(object->setMember(name(("m" + std::to_string(i)).c_str()), number(i), 0), nullptr);
    // Eight members are still searched without an index; the ninth creates one, with 16 entries to
    // match the 16 slots.
    EXPECT_EQ(object->memberIndex(), nullptr);
    object->setMember(name("m8"), number(8), 0);
    ASSERT_NE(object->memberIndex(), nullptr);
    EXPECT_EQ(object->memberIndex()->capacity(), 16u);
    EXPECT_EQ(object->memberCapacity(), 16u);
    // Reads back all nine, since the first eight were stored before the index existed and must
    // have been entered into it.
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(get(object, ("m" + std::to_string(i)).c_str()), ScriptAtom::integer(i));
    // A large initial capacity has an index from the start.
    EXPECT_NE(newObject(8)->memberIndex(), nullptr);
}

TEST_F(LegacyScriptObjectTest, ReadOnlyNeedsForceAndDontDeleteRefusesDeletion)
{
    LegacyScriptObject* object = newObject();
    object->setMember(name("fixed"), number(1), kMemberReadOnly | kMemberDontDelete);
    // A refused set returns null and leaves the old value in place.
    EXPECT_EQ(object->setMember(name("fixed"), number(2), 0), nullptr);
    EXPECT_EQ(get(object, "fixed"), ScriptAtom::integer(1));
    LegacyMemberRecord* record = object->setMember(name("fixed"), number(3), kSetForce);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(get(object, "fixed"), ScriptAtom::integer(3));
    // The force flag is never kept as an attribute.
    EXPECT_EQ(record->getAttributes() & kSetForce, 0u);
    // The forced set passed no kMemberDontDelete, yet deletion is still refused: overwriting a
    // value does not drop that attribute.
    EXPECT_FALSE(object->deleteMember(name("fixed")));
    object->setMember(name("loose"), number(1), 0);
    EXPECT_TRUE(object->deleteMember(name("loose")));
    // Deleting a member that is already gone reports false.
    EXPECT_FALSE(object->deleteMember(name("loose")));
    EXPECT_EQ(object->findMember(name("loose")), nullptr);
}

TEST_F(LegacyScriptObjectTest, CaseSensitivityFollowsTheRootMovie)
{
    // Lookup takes a different path with and without an index, and both must follow the same case
    // rule.
    for (bool indexed : { false, true }) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        LegacyScriptObject* object = newObject(indexed ? 16 : 0);
        object->setMember(name("foo"), number(1), 0);
        // The version changes after "foo" was stored, so the rule is applied at lookup time: the
        // same record answers to "Foo" in version 6 and not in version 7.
        player()->setRootMovieVersion(6);
        EXPECT_NE(object->findMember(name("Foo")), nullptr);
        player()->setRootMovieVersion(7);
        EXPECT_EQ(object->findMember(name("Foo")), nullptr);
        EXPECT_NE(object->findMember(name("foo")), nullptr);
    }
}

TEST_F(LegacyScriptObjectTest, VersionBitsHidePrototypes)
{
    LegacyScriptObject* proto = newObject();
    LegacyScriptObject* object = newObject();
    player()->setRootMovieVersion(7);
    // The set succeeds although version 7 is current; the attribute only hides the prototype from
    // lookup, and version 10 sees it again.
    ASSERT_TRUE(object->setProto(ScriptAtom::object(proto), kMemberHiddenFrom7));
    EXPECT_EQ(object->getProtoObject(), nullptr);
    player()->setRootMovieVersion(10);
    EXPECT_EQ(object->getProtoObject(), proto);
    // Set by version 6 code the bit of version 7 is not kept.
    player()->setRootMovieVersion(6);
    // Fetched before the set and read after it, which relies on an existing member being
    // overwritten in its own record.
    LegacyMemberRecord* record = object->findMember(name("__proto__"));
    object->setMember(name("__proto__"), ScriptAtom::object(proto), 0);
    EXPECT_EQ(record->getAttributes() & kMemberHiddenFrom7, 0u);
    EXPECT_EQ(object->getProtoObject(), proto);
    // 0x80 hides a member from content below version 6.
    LegacyScriptObject* other = newObject();
    other->setProto(ScriptAtom::object(proto), kMemberHiddenBelow6);
    // The current version is still 6, the lowest that sees this member; version 5 below does not.
    EXPECT_EQ(other->getProtoObject(), proto);
    player()->setRootMovieVersion(5);
    EXPECT_EQ(other->getProtoObject(), nullptr);
}

TEST_F(LegacyScriptObjectTest, PrototypeLoopsStopAt256Levels)
{
    LegacyScriptObject* a = newObject();
    LegacyScriptObject* b = newObject();
    // The two objects are each other's prototype, so a walk up the chain has no natural end.
    a->setProto(ScriptAtom::object(b), 0);
    b->setProto(ScriptAtom::object(a), 0);
    // Checked first, so that the flag seen after the set must come from that set.
    EXPECT_FALSE(player()->depthExceeded());
    // A missing member walks the chain looking for inherited setters.
    EXPECT_NE(a->setMember(name("x"), number(1), 0), nullptr);
    EXPECT_TRUE(player()->depthExceeded());
    // The depth limit ends the search for setters without failing the set, and the member is
    // stored on the object itself.
    EXPECT_EQ(get(a, "x"), ScriptAtom::integer(1));
}

TEST_F(LegacyScriptObjectTest, IterationStopsWhenTheMemberArrayChanges)
{
    // Growth: the fifth member of a 4-slot object.
    LegacyScriptObject* object = newObject();
    for (const char* member : { "a", "b", "c", "d" })
        object->setMember(name(member), number(1), 0);
    EXPECT_EQ(memberNames(object), (std::vector<std::string> { "a", "b", "c", "d" }));
    LegacyScriptObject::Iterator it;
    LegacyScriptObject::beginIteration(it, object, false);
    // The iterator must be underway before the array changes, or it would simply start on the new
    // one.
    ASSERT_NE(LegacyScriptObject::nextProperty(it), nullptr);
    object->setMember(name("e"), number(1), 0);
    // The walk ends early instead of reading on in the replaced array, although three of the old
    // members were not visited yet. A new iteration sees all five.
    EXPECT_EQ(LegacyScriptObject::nextProperty(it), nullptr);
    EXPECT_EQ(memberNames(object).size(), 5u);

    // Compaction at the same capacity: deleted records drop out.
    LegacyScriptObject* compacted = newObject();
    for (const char* member : { "a", "b", "c", "d" })
        compacted->setMember(name(member), number(1), 0);
    // Two deletions leave two live members in four slots, so adding "e" reclaims the dead slots
    // and does not grow the array.
    compacted->deleteMember(name("a"));
    compacted->deleteMember(name("b"));
    LegacyScriptObject::beginIteration(it, compacted, true);
    ASSERT_NE(LegacyScriptObject::nextProperty(it), nullptr);
    compacted->setMember(name("e"), number(1), 0);
    // The capacity is the same before and after, so a check of capacity alone would not tell an
    // iterator that its records have moved.
    EXPECT_EQ(compacted->memberCapacity(), 4u);
    EXPECT_EQ(LegacyScriptObject::nextProperty(it), nullptr);
    EXPECT_EQ(memberNames(compacted), (std::vector<std::string> { "c", "d", "e" }));
}

TEST_F(LegacyScriptObjectTest, CompactionRebuildsTheIndex)
{
    LegacyScriptObject* object = newObject(16);
    for (int i = 0; i < 16; ++i)
        object->setMember(name(("k" + std::to_string(i)).c_str()), number(i), 0);
    // Removes the eight even keys from a full array, leaving eight odd ones. The next set then has
    // to compact, giving 8 + 1 = 9 members.
    for (int i = 0; i < 16; i += 2)
        object->deleteMember(name(("k" + std::to_string(i)).c_str()));
    object->setMember(name("last"), number(99), 0);
    EXPECT_EQ(object->memberCount(), 9u);
    // Compaction moves the surviving records, so index entries from before it would lead to wrong
    // slots; finding each odd key with its own value shows that the index follows the new
    // positions.
    for (int i = 1; i < 16; i += 2)
        EXPECT_EQ(get(object, ("k" + std::to_string(i)).c_str()), ScriptAtom::integer(i)) << i;
    // A deleted key must not come back through an old index entry.
    EXPECT_EQ(object->findMember(name("k0")), nullptr);
    EXPECT_EQ(get(object, "last"), ScriptAtom::integer(99));
}

TEST_F(LegacyScriptObjectTest, SpecialNamesSetFlagsAndClipEventBits)
{
    LegacyScriptObject* object = newObject();
    LegacyScriptObject* resolver = newObject();
    object->setMember(name("__resolve"), ScriptAtom::object(resolver), 0);
    // The flag follows the member: set when "__resolve" is stored, cleared when it is deleted.
    EXPECT_TRUE(object->flags() & LegacyScriptObject::kHasResolver);
    EXPECT_TRUE(object->deleteMember(name("__resolve")));
    EXPECT_FALSE(object->flags() & LegacyScriptObject::kHasResolver);

    object->setMember(name("onEnterFrame"), number(1), 0);
    EXPECT_EQ(object->clipEventBits(), 0x2u);
    // Storing a handler also raises a flag on the player, not just the bits on the object.
    EXPECT_TRUE(player()->clipEventsChanged());
    EXPECT_TRUE(object->deleteMember(name("onEnterFrame")));
    EXPECT_EQ(object->clipEventBits(), 0u);
    // The last two names look like handlers but carry no bit. "onLoadInit" even begins with
    // "onLoad", which has bit 0x1 below, so names must match as a whole.
    const struct {
        const char* member;
        uint32_t bits;
    } handlers[]
        = { { "onMouseDown", 0x10 }, { "onConstruct", 0x40000 }, { "onLoadInit", 0 }, { "onChanged", 0 } };
    for (const auto& h : handlers) {
        object->setMember(name(h.member), number(1), 0);
        EXPECT_EQ(object->clipEventBits(), h.bits) << h.member;
        // Deleted again in each pass, so that the next row sees only its own bit.
        EXPECT_TRUE(object->deleteMember(name(h.member)));
        EXPECT_EQ(object->clipEventBits(), 0u) << h.member;
    }
    // Bits are inherited through the prototype chain.
    LegacyScriptObject* proto = newObject();
    proto->setMember(name("onLoad"), number(1), 0);
    object->setProto(ScriptAtom::object(proto), 0);
    // The object has no handler of its own left, so the 0x1 can only come from the prototype's
    // "onLoad".
    EXPECT_EQ(object->computeClipEventBits(), 0x1u);
}

TEST_F(LegacyScriptObjectTest, MembersCountTheirObjects)
{
    LegacyScriptObject* object = newObject();
    LegacyScriptObject* value = newObject();
    object->setMember(name("v"), ScriptAtom::object(value), 0);
    // Only the member counts; the local pointer does not. A second member holding the same object
    // adds a second count.
    EXPECT_EQ(value->refCount(), 1u);
    object->setMember(name("w"), ScriptAtom::object(value), 0);
    EXPECT_EQ(value->refCount(), 2u);
    object->deleteMember(name("v"));
    // Overwriting releases the old object just as deletion does, which takes the count from 1 to
    // 0.
    object->setMember(name("w"), number(1), 0);
    EXPECT_EQ(value->refCount(), 0u);
    // A count of zero does not remove the object on the spot, which is also why its count can
    // still be read here.
    EXPECT_TRUE(value->isInTable());
}

TEST_F(LegacyScriptObjectTest, InvalidNamesAndInaccessibleObjectsFail)
{
    LegacyScriptObject* object = newObject();
    // An empty name, a text atom and a number are all refused; the setter does not convert them
    // into names.
    EXPECT_EQ(object->setMember(player()->emptyName(), number(1), 0), nullptr);
    EXPECT_EQ(object->setMember(string("text"), number(1), 0), nullptr);
    EXPECT_EQ(object->setMember(number(3), number(1), 0), nullptr);
    int domainA = 0, domainB = 0;
    player()->setCurrentSecurityContext(SecurityContext::create(gc(), &domainA, 10));
    // Created while domain A is current, which ties the object to that domain. Under domain B both
    // the set and the lookup return null, so a refused lookup looks the same as a missing member.
    LegacyScriptObject* guarded = newObject();
    guarded->setMember(name("x"), number(1), 0);
    player()->setCurrentSecurityContext(SecurityContext::create(gc(), &domainB, 10));
    EXPECT_EQ(guarded->setMember(name("x"), number(2), 0), nullptr);
    EXPECT_EQ(guarded->findMember(name("x")), nullptr);
}

TEST_F(LegacyScriptObjectTest, BridgedValuesAreCountedWhileTheyAreHeld)
{
    // A counted object of the newer VM, seen through an object atom.
    struct VmObject : VHgc::RCObject { };
    auto* vmObject = new (gc(), VHgc::AllocCounted) VmObject();
    // An object atom is the pointer with its kind in the low bits, which works because the
    // allocation's alignment leaves those bits zero.
    const uint64_t atom = uint64_t(uintptr_t(vmObject)) | tvmplus::kObjectKind;

    LegacyScriptObject* representative = newObject();
    // The native data is not an atom at this point, so the first setBridgedValue must not try to
    // release it as one.
    representative->setNativeData(reinterpret_cast<void*>(uintptr_t(0x1234))); // no atom yet
    representative->setBridgedValue(atom);
    EXPECT_EQ(representative->kind(), kKindBridged);
    EXPECT_EQ(representative->bridgedValue(), atom);
    EXPECT_EQ(vmObject->refCount(), 1u);
    // Setting the same atom again must leave the count at 1: a second count would never be
    // released, and the undefined value below would leave 1 instead of 0.
    representative->setBridgedValue(atom);
    EXPECT_EQ(vmObject->refCount(), 1u);
    representative->setBridgedValue(tvmplus::kUndefinedAtom);
    EXPECT_EQ(vmObject->refCount(), 0u);
}

} // namespace
