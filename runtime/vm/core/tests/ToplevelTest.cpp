// runtime/vm/core/tests/ToplevelTest.cpp
#include <cmath>
#include <string>
#include <vector>

#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/tests/ObjectModelFixture.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {
namespace {

class ToplevelTest : public ObjectModelFixture {
protected:
    // Makes a String without interning it, in contrast to the internStringLatin1 calls below; some
    // cases depend on that difference.
    String* text(const char* s) { return core()->newStringLatin1(s); }
};

// The class and the id are checked separately because an id does not settle the class: 1000 is
// raised here as Error and as MemoryError, and 2030 as IOError and as EOFError.
TEST_F(ToplevelTest, EachErrorCarriesItsClassIdAndMessage)
{
    Traits* point = newClass("Point");
    struct Case {
        std::function<void()> raise;
        uint32_t classNumber;
        int32_t id;
        // Null where the text is not checked.
        const char* message;
    };
    const Case cases[] = {
        { [&] { top->throwError(1000); }, kClassError, 1000, nullptr },
        { [&] { top->throwRangeError(1003, text("40")); }, kClassRangeError, 1003, nullptr },
        { [&] { top->throwReferenceError(1069, core()->internStringLatin1("p"), point); },
            kClassReferenceError, 1069,
            "Error #1069: Property p not found on Point and there is no default value." },
        { [&] { top->throwTypeError(1009); }, kClassTypeError, 1009,
            "Error #1009: Cannot access a property or method of a null object reference." },
        { [&] { top->throwTypeError1(1006, text("f")); }, kClassTypeError, 1006,
            "Error #1006: f is not a function." },
        { [&] { top->throwTypeError(1006, "callee"); }, kClassTypeError, 1006,
            "Error #1006: callee is not a function." },
        { [&] { top->throwNullParameterError("target"); }, kClassTypeError, 2007,
            "Error #2007: Parameter target must be non-null." },
        { [&] { top->throwVerifyError(1107); }, kClassVerifyError, 1107, nullptr },
        { [&] { top->throwArgumentErrorName(1508, "objectEncoding"); }, kClassArgumentError, 1508,
            "Error #1508: The value specified for argument objectEncoding is invalid." },
        { [&] { top->throwURIError(1052, text("decodeURI")); }, kClassURIError, 1052,
            "Error #1052: Invalid URI passed to decodeURI function." },
        { [&] { top->throwIOError(2030); }, kClassIOError, 2030, nullptr },
        { [&] { top->throwMemoryError(1000); }, kClassMemoryError, 1000, nullptr },
        { [&] { top->throwIllegalOperationError(2037); }, kClassIllegalOperationError, 2037, nullptr },
        { [&] { top->throwEOFError(2030); }, kClassEOFError, 2030, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // raised() runs the call and hands back what it threw, with the class number, id and
        // message taken apart.
        const Raised r = raised(c.raise);
        EXPECT_EQ(r.classNumber, c.classNumber);
        EXPECT_EQ(r.id, c.id);
        if (c.message) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

// Reads and writes names that the class declares, one binding of each kind. Slots are accessed in
// place, while getters, setters and methods go through the fixture's callPath, which records the
// calls instead of running code.
TEST_F(ToplevelTest, PropertiesThroughBindings)
{
    // "g" has a getter alone and "s" a setter alone, so each refuses one direction. "gs" has both,
    // which share one binding.
    Traits* t = newClass("Props",
        { { kTraitConst, "c", "int" }, { kTraitSlot, "v", "int" }, { kTraitGetter, "g" },
            { kTraitSetter, "s" }, { kTraitGetter, "gs" }, { kTraitSetter, "gs" }, { kTraitMethod, "m" } });
    ScriptObject* o = newObject(t);
    VTable* vt = o->vtable();
    const Atom self = o->toAtom();
    // The Multiname is a local here and is passed by address, so it is built anew for each read
    // and has to last just for the call.
    auto get = [&](const char* name) {
        const Multiname m = publicName(name);
        return top->getProperty(self, &m, vt);
    };
    auto set = [&](const char* name, Atom value) {
        const Multiname m = publicName(name);
        top->setProperty(self, &m, value, vt);
    };

    struct Refused {
        const char* what;
        std::function<void()> body;
        int32_t id;
        const char* message;
    };
    // A read-only constant and a name with just a getter give the same id, 1074. The class is
    // sealed, so a missing name is an error in both directions: 1069 when read, 1056 when written.
    const Refused refused[] = {
        { "read write-only", [&] { get("s"); }, 1077,
            "Error #1077: Illegal read of write-only property s on Props." },
        { "write constant", [&] { set("c", intToAtom(1)); }, 1074,
            "Error #1074: Illegal write to read-only property c on Props." },
        { "write getter-only", [&] { set("g", intToAtom(1)); }, 1074, nullptr },
        { "assign method", [&] { set("m", intToAtom(1)); }, 1037,
            "Error #1037: Cannot assign to a method m on Props." },
        { "read missing", [&] { get("missing"); }, 1069, nullptr },
        { "create on sealed", [&] { set("missing", intToAtom(1)); }, 1056, nullptr },
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        const Raised e = raised(r.body);
        EXPECT_EQ(e.classNumber, kClassReferenceError);
        EXPECT_EQ(e.id, r.id);
        if (r.message) {
            EXPECT_EQ(e.message, r.message);
        }
    }

    set("v", str("12"));
    // The slot is declared int, so the string "12" was converted when it was stored and reads back
    // as a number.
    EXPECT_EQ(get("v"), intToAtom(12));

    // Answers 5 for whatever method is called, so a read that yields 5 must have gone through the
    // getter.
    callPath.onCall = [](uint32_t, int32_t, Atom*) { return intToAtom(5); };
    EXPECT_EQ(get("g"), intToAtom(5));
    set("gs", intToAtom(7));
    const uint32_t g = getterMethodId(bindingOf(t, "g"));
    const uint32_t gs = getterMethodId(bindingOf(t, "gs"));
    ASSERT_EQ(callPath.calls.size(), 2u);
    EXPECT_EQ(callPath.calls[0].methodId, g);
    EXPECT_EQ(callPath.calls[0].argv, std::vector<Atom> { self });
    // The binding gives the getter's method id, and the setter's is the one after it.
    EXPECT_EQ(callPath.calls[1].methodId, gs + 1);
    // The receiver comes first among the arguments, followed by the value being stored.
    EXPECT_EQ(callPath.calls[1].argv, (std::vector<Atom> { self, intToAtom(7) }));

    // A method reads as a closure bound to the receiver.
    const uint32_t m = bindingId(bindingOf(t, "m"));
    // The fixture stands a closure in by the number 1000 plus the method id, so the value itself
    // shows which method was bound.
    EXPECT_EQ(get("m"), intToAtom(int32_t(1000 + m)));
    ASSERT_EQ(callPath.closures.size(), 1u);
    EXPECT_EQ(callPath.closures[0].argv, std::vector<Atom> { self });
}

// An object whose class overrides the dynamic store: a store by name
// must still run the override.
class CountingStores final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    // Counts the store and then lets the base class do it, so the value can still be read back
    // afterwards.
    void setAtomProperty(Atom name, Atom value) override
    {
        ++stores;
        ScriptObject::setAtomProperty(name, value);
    }
    // Shared by all instances, so the test sets it to 0 before it starts counting.
    static inline int stores = 0;
};

// Stores by name into dynamic objects, each asked twice (the second time
// the binding is remembered): the value read back under the key the name
// gives, pairs kept in the order first stored, the declared slot coerced,
// refused names refused every time without touching the slot, a table
// made on first use, a dictionary-like table, and an overriding class's
// own store run.
TEST_F(ToplevelTest, StoresByNameIntoDynamicObjects)
{
    Traits* bag = newClass("Bag", { { kTraitSlot, "v", "int" } }, true);
    // Built with makeClass and resolved by hand, so that both flags are already set when
    // resolveWithBases runs.
    Traits* dictionary = makeClass("Dict", object, {});
    dictionary->setFlag(Traits::kDynamic);
    dictionary->setFlag(Traits::kSeparateTable);
    dictionary->resolveWithBases(top);
    Namespace* hidden = core()->newNamespaceOfKind(core()->internStringLatin1("h"), Namespace::kPrivate);
    // Public is the second member, so a store that looked no further than the first namespace of
    // the set would refuse the name.
    NamespaceSet* withPublic = NamespaceSet::create(gc(), 2);
    withPublic->setMember(0, hidden);
    withPublic->setMember(1, core()->publicNamespace());
    // The same name and namespace as the declared slot, differing in the attribute flag alone. It
    // must not reach the slot.
    Multiname attribute = publicName("v");
    attribute.setFlags(attribute.flags() | Multiname::kAttribute);

    struct Case {
        const char* what;
        Multiname name;
        Atom key; // what the value is read back under; 0 when refused
    };
    // The name "5" is stored under the integer 5, not under a string. "fresh" comes from an
    // uninterned String but must end up under the same key as the interned one. A private name has
    // no dynamic property to go to on either class.
    const Case cases[] = {
        { "a public name", publicName("a"), str("a") },
        { "an index name", publicName("5"), intToAtom(5) },
        { "a name never interned", Multiname(core()->publicNamespace(), text("fresh")), str("fresh") },
        { "a set holding public", Multiname(withPublic, core()->internStringLatin1("b")), str("b") },
        { "a private name", Multiname(hidden, core()->internStringLatin1("p")), 0 },
        { "the slot's name as an attribute", attribute, 0 },
    };
    for (Traits* t : { bag, dictionary }) {
        SCOPED_TRACE(t == bag ? "inline table" : "separate table");
        ScriptObject* o = newObject(t);
        VTable* vt = o->vtable();
        const Multiname v = publicName("v");
        // The other class declares no slot "v", so the value 9, which must survive the refused
        // attribute stores, is set on this one alone.
        if (t == bag)
            top->setProperty(o->toAtom(), &v, intToAtom(9), vt);
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
                // 1 in the first round and 101 in the second, so the read-back in round two proves
                // that the new value replaced the old one.
                const Atom value = intToAtom(100 * round + 1);
                if (!c.key) {
                    // 1056 in both rounds: remembering the look-up from the first one must not let
                    // the second through.
                    const Raised r = raised([&] { top->setProperty(o->toAtom(), &c.name, value, vt); });
                    EXPECT_EQ(r.classNumber, kClassReferenceError);
                    EXPECT_EQ(r.id, 1056);
                    continue;
                }
                top->setProperty(o->toAtom(), &c.name, value, vt);
                EXPECT_EQ(o->getAtomProperty(c.key), value);
            }
        }
        std::vector<Atom> names;
        // nextNameIndex starts from 0 and gives 0 again when no names are left, which ends the
        // loop.
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            names.push_back(o->nextName(i));
        // Index keys enumerate first.
        EXPECT_EQ(names, (std::vector<Atom> { intToAtom(5), str("a"), str("fresh"), str("b") }));
        if (t == bag) {
            EXPECT_EQ(o->getSlotAtom(bindingId(bindingOf(bag, "v"))), intToAtom(9));
            // After the refused attribute stores, an ordinary store by the slot's name does reach
            // it, and "12" becomes the integer 12.
            top->setProperty(o->toAtom(), &v, str("12"), vt);
            EXPECT_EQ(o->getSlotAtom(bindingId(bindingOf(bag, "v"))), intToAtom(12));
        }
    }

    // The room for declared slots, on top of the object itself, must be asked for at allocation.
    // CountingStores adds no instance fields, so sizeof(ScriptObject) is the right size to
    // subtract.
    const uint32_t extra = bag->totalSize() - uint32_t(sizeof(ScriptObject));
    auto* counting = new (gc(), ScriptObject::kObjectFlags, extra) CountingStores(vtableFor(bag), nullptr);
    const Multiname a = publicName("a");
    CountingStores::stores = 0;
    for (int round = 0; round < 2; ++round)
        top->setProperty(counting->toAtom(), &a, intToAtom(round), counting->vtable());
    // A fast path that wrote straight to the table once the binding was remembered would leave the
    // count at 1.
    EXPECT_EQ(CountingStores::stores, 2);
    EXPECT_EQ(counting->getAtomProperty(str("a")), intToAtom(1));
}

// A delegate whose class answers its own dynamic reads: a read by name
// that goes on to it must ask it.
class AnsweringDelegate final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    // Answers one key with 77 without having stored it, and leaves the others to the base class.
    // Code that looked into the object's table directly would not find it.
    bool getOwnDynamicProperty(Atom key, Atom& value) override
    {
        if (key != answered)
            return ScriptObject::getOwnDynamicProperty(key, value);
        value = intToAtom(77);
        return true;
    }
    // The test sets this before the first read, as the key is not known until the core exists.
    static inline Atom answered = 0;
};

// Reads by name from a dynamic object, each asked twice (the second time
// the binding is remembered): its own pairs, a pair deleted from it read
// from its delegate, the delegates' pairs (one a class answering its own
// reads, as it does read by name itself), undefined for a name none has,
// the declared slot, and the names that reach no dynamic property refused
// every time.
TEST_F(ToplevelTest, ReadsByNameFromDynamicObjects)
{
    Traits* bag = newClass("Bag", { { kTraitSlot, "v", "int" } }, true);
    Traits* plain = newClass("Plain", {}, true);
    const uint32_t extra = plain->totalSize() - uint32_t(sizeof(ScriptObject));
    // Allocated by hand because it is not a plain ScriptObject; the extra size is worked out as
    // for CountingStores.
    auto* answering
        = new (gc(), ScriptObject::kObjectFlags, extra) AnsweringDelegate(vtableFor(plain), nullptr);
    AnsweringDelegate::answered = str("asked");
    answering->setAtomProperty(str("far"), intToAtom(3));
    // The delegates form a chain: o goes on to near, and near goes on to answering.
    ScriptObject* near = newObject(plain, answering);
    near->setAtomProperty(str("gone"), intToAtom(2));
    near->setAtomProperty(str("near"), intToAtom(4));
    ScriptObject* o = newObject(bag, near);
    o->setAtomProperty(str("own"), intToAtom(1));
    o->setAtomProperty(str("5"), intToAtom(5));
    // Stored as 6 and then deleted, while near keeps its own value 2. The read must pass over
    // whatever the deletion leaves in o's table and go on to near.
    o->setAtomProperty(str("gone"), intToAtom(6));
    o->deleteAtomProperty(str("gone"));
    o->coerceAndSetSlot(bindingId(bindingOf(bag, "v")), intToAtom(9));
    Namespace* hidden = core()->newNamespaceOfKind(core()->internStringLatin1("h"), Namespace::kPrivate);
    Multiname attribute = publicName("v");
    attribute.setFlags(attribute.flags() | Multiname::kAttribute);

    struct Case {
        const char* what;
        Multiname name;
        Atom value; // 0: ReferenceError 1069
    };
    // On a dynamic object an unknown public name gives undefined and no error. The last two cases
    // still raise: a private name does not reach the public pair "own", and the attribute does not
    // reach the slot.
    const Case cases[] = {
        { "its own", publicName("own"), intToAtom(1) },
        { "an index name", publicName("5"), intToAtom(5) },
        { "deleted here, kept by the delegate", publicName("gone"), intToAtom(2) },
        { "the delegate's", publicName("near"), intToAtom(4) },
        { "the delegate's delegate's", publicName("far"), intToAtom(3) },
        { "answered by a delegate's class", publicName("asked"), intToAtom(77) },
        { "nowhere", publicName("nothing"), kUndefinedAtom },
        { "never interned", Multiname(core()->publicNamespace(), text("fresh")), kUndefinedAtom },
        { "the declared slot", publicName("v"), intToAtom(9) },
        { "a private name", Multiname(hidden, core()->internStringLatin1("own")), 0 },
        { "the slot's name as an attribute", attribute, 0 },
    };
    // The delegates are not changed between the rounds, so an answer that differs in round two
    // comes from what the first look-up left behind.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            if (!c.value) {
                const Raised r = raised([&] { top->getProperty(o->toAtom(), &c.name, o->vtable()); });
                EXPECT_EQ(r.classNumber, kClassReferenceError);
                EXPECT_EQ(r.id, 1069);
                continue;
            }
            EXPECT_EQ(top->getProperty(o->toAtom(), &c.name, o->vtable()), c.value);
        }
        // The answering class read by name itself.
        const Multiname asked = publicName("asked");
        EXPECT_EQ(top->getProperty(answering->toAtom(), &asked, answering->vtable()), intToAtom(77));
    }
}

TEST_F(ToplevelTest, PrimitivesReadThroughTheirPrototype)
{
    ScriptObject* numberPrototype = newObject(newClass("NumberProto", {}, true));
    numberPrototype->setAtomProperty(str("shared"), kTrueAtom);
    // Integers and doubles share the Number prototype. It is set in the fixture's class source,
    // where the reads below find it.
    classSource.prototypes[kClassNumber] = numberPrototype;
    const Multiname shared = publicName("shared");
    const Multiname absent = publicName("absent");
    // A number has no vtable of its own, so null is passed and the look-up has to go by the kind
    // of the atom.
    EXPECT_EQ(top->getProperty(intToAtom(3), &shared, nullptr), kTrueAtom);
    EXPECT_EQ(top->getProperty(core()->doubleToAtom(0.5), &shared, nullptr), kTrueAtom);
    // The prototype is dynamic, but the number counts as sealed: an absent name is an error, not
    // undefined, and a store is refused even for a name that the prototype has.
    EXPECT_EQ(raised([&] { top->getProperty(intToAtom(3), &absent, nullptr); }).id, 1069);
    EXPECT_EQ(raised([&] { top->setProperty(intToAtom(3), &shared, kTrueAtom, nullptr); }).id, 1056);
    const Raised ofNull = raised([&] { top->getProperty(kNullObjectAtom, &shared, nullptr); });
    EXPECT_EQ(ofNull.classNumber, kClassTypeError);
    EXPECT_EQ(ofNull.id, 1009);
    // Undefined and null have separate ids, 1010 here and 1009 above.
    EXPECT_EQ(raised([&] { top->toPrototype(kUndefinedAtom); }).id, 1010);
}

TEST_F(ToplevelTest, InstanceOfWalksThePrototypeChain)
{
    Traits* classClass = newClass("Class");
    // The core has to know which class is Class, as this is how instanceOf tells a type from any
    // other object; the traits of "Point$" derive from it.
    core()->setClassTraits(classClass);
    ScriptObject* type = newObject(newClass("Point$", {}, false, classClass));
    ScriptObject* prototype = newObject(newClass("PointProto", {}, true));
    // Ties the type to the prototype object that instanceOf looks for in a value's chain.
    classSource.typePrototypes[type] = prototype;
    Traits* point = newClass("Point");
    ScriptObject* aPoint = newObject(point, prototype);
    // The prototype is two steps away here, with Middle between, so checking the first delegate
    // alone would not find it.
    ScriptObject* derived = newObject(point, newObject(newClass("Middle", {}, true), prototype));
    // Has the same traits as aPoint but another prototype, which shows that the chain decides and
    // not the class.
    ScriptObject* stranger = newObject(point, newObject(newClass("Elsewhere", {}, true)));

    EXPECT_EQ(top->instanceOf(aPoint->toAtom(), type->toAtom()), kTrueAtom);
    EXPECT_EQ(top->instanceOf(derived->toAtom(), type->toAtom()), kTrueAtom);
    EXPECT_EQ(top->instanceOf(stranger->toAtom(), type->toAtom()), kFalseAtom);
    // A null value is an instance of nothing and gives false, whereas undefined raises 1010 below.
    EXPECT_EQ(top->instanceOf(kNullObjectAtom, type->toAtom()), kFalseAtom);
    classSource.prototypes[kClassNumber] = aPoint; // 5's prototype chain reaches the type's prototype
    EXPECT_EQ(top->instanceOf(intToAtom(5), type->toAtom()), kTrueAtom);

    const Raised undefinedValue = raised([&] { top->instanceOf(kUndefinedAtom, type->toAtom()); });
    EXPECT_EQ(undefinedValue.classNumber, kClassTypeError);
    EXPECT_EQ(undefinedValue.id, 1010);
    EXPECT_EQ(raised([&] { top->instanceOf(aPoint->toAtom(), intToAtom(5)); }).id, 1040);
    // An object that is no type raises 1040 even when the value is null, so the right side is
    // checked before null gets its plain false.
    EXPECT_EQ(raised([&] { top->instanceOf(kNullObjectAtom, aPoint->toAtom()); }).id, 1040);
}

TEST_F(ToplevelTest, ClassTraitsOfAtom)
{
    Traits* point = newClass("Point");
    Traits* pointClass = newClass("Point$");
    VTable* classVTable = vtableFor(pointClass);
    // The class object's vtable leads to the vtable of its instances, and the traits found there
    // are the answer. Without this link the object is no class for classTraitsOfAtom.
    classVTable->setIvtable(vtableFor(point));
    EXPECT_EQ(top->classTraitsOfAtom(ScriptObject::create(classVTable, nullptr)->toAtom()), point);
    struct Case {
        Atom atom;
        int32_t id;
    };
    // An ordinary object has no instance vtable and gives 1041. The integer gives 1009, the same
    // id as null.
    const Case cases[] = {
        { newObject(point)->toAtom(), 1041 },
        { kUndefinedAtom, 1010 },
        { kNullObjectAtom, 1009 },
        { intToAtom(1), 1009 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(raised([&] { top->classTraitsOfAtom(c.atom); }).id, c.id);
}

TEST_F(ToplevelTest, InAsksBindingsThenTheChain)
{
    ScriptObject* prototype = newObject(newClass("Proto", {}, true));
    prototype->setAtomProperty(str("inherited"), kTrueAtom);
    ScriptObject* o = newObject(newClass("Thing", { { kTraitSlot, "declared", "int" } }, true), prototype);
    o->setAtomProperty(str("own"), kTrueAtom);
    // Stored under a number, and found below both by the integer 3 and by the string "3".
    o->setUintProperty(3, kTrueAtom);
    struct Case {
        Atom name;
        Atom answer;
    };
    const Case cases[] = {
        { str("own"), kTrueAtom },
        { str("declared"), kTrueAtom },
        { str("inherited"), kTrueAtom },
        { str("nothing"), kFalseAtom },
        { intToAtom(3), kTrueAtom },
        { str("3"), kTrueAtom },
        { intToAtom(4), kFalseAtom },
    };
    for (const Case& c : cases)
        EXPECT_EQ(top->in(c.name, o->toAtom()), c.answer);
    // The object to search is the right operand, and null there is an error, not false.
    EXPECT_EQ(raised([&] { top->in(str("x"), kNullObjectAtom); }).id, 1009);

    // hasProperty: a binding, else the object and its delegates by public name.
    Namespace* privateNs = core()->newNamespaceOfKind(core()->internStringLatin1("p"), Namespace::kPrivate);
    // "own" exists, but as a dynamic property, and those are reached by public names. With a
    // private namespace hasProperty must answer false.
    const Multiname privateOwn(privateNs, core()->internStringLatin1("own"));
    for (const char* name : { "declared", "own", "inherited" }) {
        const Multiname m = publicName(name);
        EXPECT_TRUE(top->hasProperty(o->toAtom(), &m, o->vtable())) << name;
    }
    const Multiname nothing = publicName("nothing");
    EXPECT_FALSE(top->hasProperty(o->toAtom(), &nothing, o->vtable()));
    EXPECT_FALSE(top->hasProperty(o->toAtom(), &privateOwn, o->vtable()));
}

TEST_F(ToplevelTest, LengthAndPublicProperties)
{
    ScriptObject* o = newObject(newClass("Bag", {}, true));
    o->setLengthProperty(3);
    EXPECT_EQ(top->getPublicProperty(o->toAtom(), latin1("length")), intToAtom(3));
    // A length is read back as unsigned 32 bits, so -1 becomes 2^32 - 1 = 4294967295.
    top->setPublicProperty(o->toAtom(), latin1("length"), intToAtom(-1));
    EXPECT_EQ(o->getLengthProperty(), 4294967295u);
    // Declared names that are not public are not reached by the plain-name path.
    ScriptObject* sealed = newObject(newClass("Sealed"));
    // The class is sealed and declares no length, so the read raises the usual error for a missing
    // property and does not fall back to 0.
    EXPECT_EQ(raised([&] { sealed->getLengthProperty(); }).id, 1069);
}

TEST_F(ToplevelTest, AmbiguousBindingsAreTypeErrors)
{
    Namespace* a = core()->newNamespaceOfKind(core()->internStringLatin1("a"), Namespace::kPrivate);
    Namespace* b = core()->newNamespaceOfKind(core()->internStringLatin1("b"), Namespace::kPrivate);
    // Two slots share the name and differ in their private namespace, the last member of each
    // entry. Neither hides the other.
    Traits* t = newClass(
        "Twice", { { kTraitSlot, "x", "int", 0, 0, 0, a }, { kTraitSlot, "x", "int", 0, 0, 0, b } });
    NamespaceSet* both = NamespaceSet::create(gc(), 2);
    both->setMember(0, a);
    both->setMember(1, b);
    const Multiname ambiguous(both, core()->internStringLatin1("x"));
    // Both members of the set match in the same class, so there is no nearer one to prefer, and
    // the look-up raises 1008 instead of picking one.
    const Raised r = raised([&] { top->getBinding(t, &ambiguous); });
    EXPECT_EQ(r.classNumber, kClassTypeError);
    EXPECT_EQ(r.id, 1008);
    // With one of the two namespaces given alone, the same name is clear and the declaring class
    // can be reported.
    const Multiname one(a, core()->internStringLatin1("x"));
    Traits* declarer = nullptr;
    EXPECT_EQ(bindingKind(top->getBindingAndDeclarer(t, &one, &declarer)), kBindVar);
    EXPECT_EQ(declarer, t);
    Multiname attribute = one;
    attribute.setFlags(attribute.flags() | Multiname::kAttribute);
    EXPECT_EQ(top->getBinding(t, &attribute), kBindingNone);
    // Null traits are accepted and simply have no bindings.
    EXPECT_EQ(top->getBinding(nullptr, &one), kBindingNone);
}

// The look-up remembers its answers per (Traits, name, namespace): asked
// again, each answers as the first time did, a Multiname reused with other
// parts gets its own answer, an ambiguous name raises every time, and the
// declarer is still found.
TEST_F(ToplevelTest, RepeatedBindingLookUpsAnswerAsTheFirst)
{
    Namespace* a = core()->newNamespaceOfKind(core()->internStringLatin1("a"), Namespace::kPrivate);
    Namespace* b = core()->newNamespaceOfKind(core()->internStringLatin1("b"), Namespace::kPrivate);
    Namespace* pub = core()->publicNamespace();
    Traits* base = newClass("Base", { { kTraitSlot, "x", "int" }, { kTraitMethod, "m" } });
    // Declares a private x beside the public x inherited from Base, and y twice in one class, so
    // one name can lead to several answers depending on the namespaces asked.
    Traits* t = newClass("Derived",
        { { kTraitSlot, "x", "int", 0, 0, 0, a }, { kTraitGetter, "g" },
            { kTraitSlot, "y", "int", 0, 0, 0, a }, { kTraitSlot, "y", "int", 0, 0, 0, b } },
        false, base);
    auto setOf = [&](Namespace* first, Namespace* second) {
        NamespaceSet* set = NamespaceSet::create(gc(), 2);
        set->setMember(0, first);
        set->setMember(1, second);
        return set;
    };
    NamespaceSet* privateOnly = NamespaceSet::createSingle(gc(), a);
    String* y = core()->internStringLatin1("y");
    String* x = core()->internStringLatin1("x");
    struct Case {
        const char* what;
        const Traits* traits;
        Multiname name;
        BindingKind kind;
        // A raising case compares no binding; its kind is there to fill the field.
        int32_t raises; // the error id, or 0
    };
    // The set of a and public matches x in both classes, and the one declared in Derived wins
    // because it is nearer. The set of a and b matches y twice in Derived, so no level settles it.
    const Case cases[] = {
        { "public x on the base", base, Multiname(pub, x), kBindVar, 0 },
        { "public x inherited", t, Multiname(pub, x), kBindVar, 0 },
        { "private x", t, Multiname(a, x), kBindVar, 0 },
        { "private x on the base: none", base, Multiname(a, x), kBindNone, 0 },
        { "a method inherited", t, Multiname(pub, core()->internStringLatin1("m")), kBindMethod, 0 },
        { "a getter", t, Multiname(pub, core()->internStringLatin1("g")), kBindGet, 0 },
        { "an absent name", t, Multiname(pub, core()->internStringLatin1("nothing")), kBindNone, 0 },
        { "a set of one", t, Multiname(privateOnly, x), kBindVar, 0 },
        { "a set: the nearer level's x", t, Multiname(setOf(a, pub), x), kBindVar, 0 },
        { "a set finding y twice in one level", t, Multiname(setOf(a, b), y), kBindNone, 1008 },
    };
    // Holds the answers of round 0 under the same index as the cases. This works because the one
    // raising case stands last: it adds no entry, so one placed earlier would shift all the
    // entries after it.
    std::vector<Binding> first;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            if (c.raises) {
                // The error has to come back in each round; remembering the failed look-up as "no
                // binding" would make it vanish after the first.
                EXPECT_EQ(raised([&] { top->getBinding(c.traits, &c.name); }).id, c.raises);
                continue;
            }
            const Binding b = top->getBinding(c.traits, &c.name);
            EXPECT_EQ(bindingKind(b), c.kind);
            if (round == 0)
                first.push_back(b);
            else
                EXPECT_EQ(b, first[i]);
        }
    }
    EXPECT_NE(first[1], first[2]) << "the public and the private x are two slots";
    // Entries 7 and 8 are the two sets that lead to the private x, so they must give the same
    // binding as entry 2, which names its namespace directly.
    EXPECT_EQ(first[7], first[2]);
    EXPECT_EQ(first[8], first[2]);

    // One Multiname, its parts changed between look-ups, as a temporary
    // made again at the same address would be.
    Multiname reused(pub, x);
    EXPECT_EQ(top->getBinding(t, &reused), first[1]);
    // The address stays the same and the namespace changes, so an answer remembered by the
    // Multiname's address would still be the public x.
    reused.setNamespace(a);
    EXPECT_EQ(top->getBinding(t, &reused), first[2]);
    reused.setName(core()->internStringLatin1("m"));
    // "m" is public in Base, so with the private namespace still in place there is none. Setting
    // the namespace back to public finds it.
    EXPECT_EQ(top->getBinding(t, &reused), kBindingNone);
    reused.setNamespace(pub);
    EXPECT_EQ(bindingKind(top->getBinding(t, &reused)), kBindMethod);

    Traits* declarer = nullptr;
    const Multiname publicX(pub, x);
    EXPECT_EQ(top->getBindingAndDeclarer(t, &publicX, &declarer), first[1]);
    // The look-up started at Derived, but the slot is declared one level up, and the remembered
    // answer must not lose that.
    EXPECT_EQ(declarer, base);
}

TEST_F(ToplevelTest, BaseHostOperations)
{
    EXPECT_TRUE(top->codeIsTrusted());
    // Minimal streams: the input gives a fixed value and the output keeps the last one written, so
    // the test sees whether the call reached them.
    struct Input : ObjectValueInput {
        Atom readEncoding3Value() override { return intToAtom(3); }
    } input;
    struct Output : ObjectValueOutput {
        void writeEncoding3Value(Atom value) override { written = value; }
        Atom written = 0;
    } output;
    // Encoding 3 is the one this base class handles. The others are refused by the same error in
    // both directions, before a value is read or written.
    for (uint32_t encoding : { 0u, 1u, 2u }) {
        const Raised r = raised([&] { top->readObjectValue(input, encoding); });
        EXPECT_EQ(r.classNumber, kClassArgumentError);
        EXPECT_EQ(r.id, 1508);
        EXPECT_EQ(r.message, "Error #1508: The value specified for argument objectEncoding is invalid.");
        EXPECT_EQ(raised([&] { top->writeObjectValue(output, encoding, kTrueAtom); }).id, 1508);
    }
    EXPECT_EQ(top->readObjectValue(input, 3), intToAtom(3));
    top->writeObjectValue(output, 3, kTrueAtom);
    EXPECT_EQ(output.written, kTrueAtom);
    EXPECT_EQ(top->decodeCharSet(nullptr, 0, nullptr), nullptr) << "no decoder";
}

TEST_F(ToplevelTest, ToTraitsOfPrimitivesAndNull)
{
    Traits* number = newClass("Number");
    Traits* string = newClass("String");
    // Strings and numbers are the two kinds used here, so the other two places stay null. An
    // integer and a double both give Number.
    top->setPrimitiveTraits(string, nullptr, nullptr, number);
    EXPECT_EQ(top->toTraits(intToAtom(1)), number);
    EXPECT_EQ(top->toTraits(core()->doubleToAtom(1.5)), number);
    EXPECT_EQ(top->toTraits(str("s")), string);
    ScriptObject* o = newObject(newClass("Point"));
    EXPECT_EQ(top->toTraits(o->toAtom()), o->traits());
    // Without the TypeError class, a null here means corrupt code.
    const Raised r = raised([&] { top->toTraits(kNullObjectAtom); });
    // Elsewhere in these tests null raises TypeError 1009; toTraits answers with a VerifyError
    // instead.
    EXPECT_EQ(r.classNumber, kClassVerifyError);
    EXPECT_EQ(r.id, 1107);
}

TEST_F(ToplevelTest, UriFunctionsRaiseUriErrorNamingThemselves)
{
    struct Case {
        bool component;
        const char* input;
        const char* name;
    };
    // "%E0%A4" starts a three-byte sequence but has two bytes, "%G1" has no hex digit after the
    // '%', and "%" has nothing after it.
    const Case cases[] = {
        { false, "%E0%A4", "decodeURI" },
        { false, "%G1", "decodeURI" },
        { true, "%", "decodeURIComponent" },
    };
    for (const Case& c : cases) {
        const Raised r = raised([&] {
            if (c.component)
                top->decodeURIComponent(text(c.input));
            else
                top->decodeURI(text(c.input));
        });
        EXPECT_EQ(r.classNumber, kClassURIError);
        EXPECT_EQ(r.id, 1052);
        EXPECT_EQ(r.message, std::string("Error #1052: Invalid URI passed to ") + c.name + " function.");
    }
    // The second half of a surrogate pair with no first half before it stands for no character, so
    // there is no UTF-8 to escape it with.
    const char16_t loneLow[] = { u'a', 0xDC00 };
    EXPECT_EQ(raised([&] { top->encodeURI(core()->newStringUTF16(loneLow, 2)); }).message,
        "Error #1052: Invalid URI passed to encodeURI function.");
    EXPECT_EQ(raised([&] { top->encodeURIComponent(core()->newStringUTF16(loneLow, 2)); }).id, 1052);

    // ';' is reserved in a URI, so decodeURI leaves %3B as it is while it turns %41 into 'A'. The
    // component form on the next line decodes both kinds.
    EXPECT_EQ(textOf(top->decodeURI(text("%3B%41"))), "%3BA");
    EXPECT_EQ(textOf(top->decodeURIComponent(text("%3B"))), ";");
    // encodeURI keeps '/' and '?' because they separate the parts of a URI; encodeURIComponent
    // escapes them.
    EXPECT_EQ(textOf(top->encodeURI(text("/a b?"))), "/a%20b?");
    EXPECT_EQ(textOf(top->encodeURIComponent(text("/?"))), "%2F%3F");
    EXPECT_EQ(textOf(top->escape(nullptr)), "null"); // a missing argument reads "null"
    // unescape also knows the form "%u" with four hex digits, so the result can need 16-bit units.
    EXPECT_EQ(unitsOf(top->unescape(text("%u0100%41"))), u"\u0100A");
}

TEST_F(ToplevelTest, NumberFunctionsAndFixFlags)
{
    EXPECT_TRUE(Toplevel::isNaN(std::nan("")));
    EXPECT_FALSE(Toplevel::isNaN(INFINITY));
    EXPECT_FALSE(Toplevel::isFinite(-INFINITY));
    EXPECT_FALSE(Toplevel::isFinite(std::nan("")));
    EXPECT_TRUE(Toplevel::isFinite(1e308));
    // Leading spaces are skipped, and the prefix 0x selects base 16 when none is given: 1 * 16 +
    // 15 = 31. With base 8, "12" is 8 + 2 = 10.
    EXPECT_EQ(top->parseInt(text("  0x1F")), 31);
    EXPECT_EQ(top->parseInt(text("12"), 8), 10);
    EXPECT_TRUE(std::isnan(top->parseInt(text("z"))));
    // parseFloat reads the longest number at the front and ignores the rest; when the text starts
    // with no number at all, the result is NaN.
    EXPECT_EQ(top->parseFloat(text("3.5abc")), 3.5);
    EXPECT_TRUE(std::isnan(top->parseFloat(text("abc"))));

    EXPECT_FALSE(top->bugzilla(1));
    // The bits are set on the core after the Toplevel was made, and bugzilla() must follow them.
    // Two of the three fixes asked below have their bit set.
    core()->setDefaultCompatibilityBits(0x8 | 0x20000);
    EXPECT_TRUE(top->bugzilla(504525));
    EXPECT_FALSE(top->bugzilla(574600));
    EXPECT_TRUE(top->bugzilla(661330));
}

TEST_F(ToplevelTest, GuardedU30)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int64_t value; // -1: VerifyError 1107
    };
    // Each byte carries seven bits, lowest first, and a set top bit means that another follows:
    // 0x80 0x01 is 0 + (1 << 7) = 128. The fifth byte begins at bit 28, so 3 there completes 2^30
    // - 1, the largest value allowed, and 4 is one too many.
    const Case cases[] = {
        { { 0x05 }, 5 },
        { { 0x80, 0x01 }, 128 },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0x03 }, (int64_t(1) << 30) - 1 },
        { { 0x80, 0x80, 0x80, 0x80, 0x04 }, -1 }, // 2^30
        { { 0x80, 0x80 }, -1 }, // runs past the end
        { {}, -1 },
    };
    for (const Case& c : cases) {
        const uint8_t* cursor = c.bytes.data();
        if (c.value < 0) {
            // The end is passed along, so a last byte that still announces another one raises the
            // error instead of reading beyond the array.
            const Raised r = raised([&] { top->readU30Guarded(cursor, c.bytes.data() + c.bytes.size()); });
            EXPECT_EQ(r.classNumber, kClassVerifyError);
            EXPECT_EQ(r.id, 1107);
        } else {
            EXPECT_EQ(top->readU30Guarded(cursor, c.bytes.data() + c.bytes.size()), c.value);
            // The cursor is advanced by the call and must stop right behind the last byte of the
            // number.
            EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size());
        }
    }
}

TEST_F(ToplevelTest, XmlNames)
{
    // One Multiname takes all the results, so each call must also clear what the previous one set,
    // such as the attribute flag from "@id".
    Multiname out;
    top->toXmlName(str("@id"), out);
    // The '@' is turned into the attribute flag and taken off the name. "*" alone likewise becomes
    // the any-name mark.
    EXPECT_TRUE(out.isAttribute());
    EXPECT_EQ(textOf(out.name()), "id");
    top->toXmlName(str("*"), out);
    EXPECT_TRUE(out.isAnyName());
    top->toXmlName(intToAtom(7), out);
    EXPECT_EQ(textOf(out.name()), "7");
    EXPECT_EQ(raised([&] { top->toXmlName(kUndefinedAtom, out); }).id, 1010);

    // Without frames the default XML namespace is the public one; a frame
    // that only names a code context offers none (1082); a frame that set
    // one answers with it.
    EXPECT_EQ(top->defaultXmlNamespace(), core()->publicNamespace());
    MethodFrameWithDxns contextOnly {};
    contextOnly.envWord = MethodFrame::kCodeContextTag;
    // The core is given the address of a local, so the test has to clear it again before
    // returning.
    core()->setCurrentMethodFrame(&contextOnly);
    EXPECT_EQ(raised([&] { top->defaultXmlNamespace(); }).id, 1082);
    Namespace* dxns = core()->newNamespaceOfKind(core()->internStringLatin1("urn:x"), Namespace::kPublic);
    MethodFrameWithDxns setter {};
    // Linked in front of contextOnly. The search starts at the newest frame, finds the namespace
    // there and does not go on to the one that raised 1082.
    setter.previous = &contextOnly;
    setter.envWord = MethodFrame::kHasDxnsTag;
    setter.dxnsWord = dxns;
    core()->setCurrentMethodFrame(&setter);
    EXPECT_EQ(top->defaultXmlNamespace(), dxns);

    // Unqualified names gain the default namespace unless they hold it.
    NamespaceSet* publicOnly = NamespaceSet::createSingle(gc(), core()->publicNamespace());
    // The default is still dxns, set by the current frame, and the set does not hold it, so the
    // result has two namespaces. dxns is public too, but it has a name, so the unnamed public one
    // must still be found.
    Multiname in(publicOnly, core()->internStringLatin1("@item"));
    top->qualifyForXml(in, out);
    ASSERT_TRUE(out.isNamespaceSet());
    EXPECT_EQ(out.namespaceCount(), 2u);
    EXPECT_TRUE(out.namespaceSet()->containsUnnamedPublic());
    EXPECT_TRUE(out.isAttribute());
    EXPECT_EQ(textOf(out.name()), "item");
    // This set already holds the default, so qualifying adds no duplicate and the count stays at
    // 1.
    NamespaceSet* justDefault = NamespaceSet::createSingle(gc(), dxns);
    Multiname anyName(justDefault, core()->internStringLatin1("*"));
    top->qualifyForXml(anyName, out);
    EXPECT_EQ(out.namespaceCount(), 1u);
    EXPECT_EQ(out.namespaceAt(0), dxns);
    EXPECT_TRUE(out.isAnyName());
    // Given by a single namespace and not a set, so the name is qualified and the default is not
    // added. "@*" sets both marks, attribute and any name.
    Multiname qualified(core()->publicNamespace(), core()->internStringLatin1("@*"));
    top->qualifyForXml(qualified, out);
    EXPECT_EQ(out.namespaceAt(0), core()->publicNamespace());
    EXPECT_TRUE(out.isAttribute());
    EXPECT_TRUE(out.isAnyName());
    // Both frames live on this function's stack, so the core must not keep pointing at them once
    // the test returns.
    core()->setCurrentMethodFrame(nullptr);
}

TEST_F(ToplevelTest, VerifyOnlyRunsStopAtTheFirstVerifyError)
{
    core()->config().verifyOnly = true;
    // With verifyOnly set, the error ends the process instead of being thrown, so the call runs in
    // a death test's child process and must leave with status 1. The empty pattern accepts
    // whatever is written to stderr.
    EXPECT_EXIT(top->throwVerifyError(1107), ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace tvmplus
