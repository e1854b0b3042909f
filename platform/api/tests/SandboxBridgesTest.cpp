// platform/api/tests/SandboxBridgesTest.cpp: a published object of one
// toplevel read through a bridge proxy of another. Everything that crosses
// is a copy of the receiving side, functions cross as proxy functions, and
// the published object never changes through the proxy.
#include "platform/api/SandboxBridges.h"
#include "gen/builtin/BuiltinBlock.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace builtin = builtinlib::classes;

// A function of the owner's toplevel whose body is the test's.
class OwnerFunction final : public FunctionObject {
public:
    using Body = std::function<Atom(int32_t argc, Atom* argv)>;
    OwnerFunction(VTable* functionVTable, Body body)
        : FunctionObject(functionVTable, nullptr, &OwnerFunction::callThrough)
        , m_body(std::move(body))
    {
    }

private:
    static Atom callThrough(FunctionObject* function, int32_t argc, Atom* argv)
    {
        return static_cast<OwnerFunction*>(function)->m_body(argc, argv);
    }
    Body m_body;
};

class SandboxBridgesTest : public RaisingFixture {
protected:
    SandboxBridgesTest()
        : reader(newToplevel())
    {
        published = object(toplevel);
        set(published, "count", intToAtom(1));
        set(published, "name", str("owner")->toAtom());
    }

    ScriptObject* object(Toplevel* in) { return hold(ObjectCreators::current()->newObject(in)); }
    Atom function(OwnerFunction::Body body)
    {
        VTable* functionVTable = toplevel->builtinClass(builtin::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        const size_t extra = size > sizeof(OwnerFunction) ? size - sizeof(OwnerFunction) : 0;
        return hold(new (core()->gc(), ScriptObject::kObjectFlags, extra) OwnerFunction(functionVTable, body))
            ->toAtom();
    }
    void set(ScriptObject* on, const char* name, Atom value)
    {
        on->toplevel()->setPublicProperty(on->toAtom(), str(name), value);
    }
    Atom get(Atom on, const char* name)
    {
        return atomPointer<ScriptObject>(on)->toplevel()->getPublicProperty(on, str(name));
    }
    // The reader's call of a public method of on.
    Atom call(Atom on, const char* name, std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv { on };
        argv.insert(argv.end(), args);
        const Multiname method(core()->publicNamespace(), str(name));
        return atomPointer<ScriptObject>(on)->callProperty(&method, int32_t(args.size()), argv.data());
    }
    static Toplevel* toplevelOf(Atom value)
    {
        return atomIsObject(value) ? atomPointer<ScriptObject>(value)->toplevel() : nullptr;
    }
    BridgeProxyObject* proxy() { return hold(sandboxbridges::newBridgeProxy(reader, published)); }

    PlayerToplevel* reader;
    ScriptObject* published = nullptr;
};

TEST_F(SandboxBridgesTest, TheReaderSeesCopiesAndNeverChangesThePublishedObject)
{
    CodeContextFrameGuard running(core(), reader->codeContext());
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "a set through the proxy leaves the target unchanged; delete answers false",
            [&] {
                BridgeProxyObject* bridge = proxy();
                EXPECT_EQ(bridge->toplevel(), reader);
                reader->setPublicProperty(bridge->toAtom(), str("count"), intToAtom(5));
                reader->setPublicProperty(bridge->toAtom(), str("added"), intToAtom(6));
                EXPECT_FALSE(bridge->deleteAtomProperty(str("count")->toAtom()));
                EXPECT_EQ(get(published->toAtom(), "count"), intToAtom(1));
                EXPECT_EQ(get(published->toAtom(), "added"), kUndefinedAtom);
                EXPECT_EQ(get(bridge->toAtom(), "count"), intToAtom(1));
                EXPECT_TRUE(bridge->hasAtomProperty(str("name")->toAtom()));
                EXPECT_FALSE(bridge->hasAtomProperty(str("added")->toAtom()));
            } },
        { "an object read through the proxy is the reader's copy",
            [&] {
                ScriptObject* inner = object(toplevel);
                set(inner, "x", intToAtom(3));
                set(published, "inner", inner->toAtom());
                const Atom read = get(proxy()->toAtom(), "inner");
                EXPECT_NE(read, inner->toAtom());
                EXPECT_EQ(toplevelOf(read), reader);
                EXPECT_EQ(get(read, "x"), intToAtom(3));
            } },
        { "a returned function copies its arguments and result on each call",
            [&] {
                std::vector<Atom> heard;
                const Atom echo = function([&](int32_t, Atom* argv) {
                    heard.push_back(argv[1]);
                    ScriptObject* answer = object(toplevel);
                    set(answer, "got", get(argv[1], "v"));
                    return answer->toAtom();
                });
                set(published, "make", function([echo](int32_t, Atom*) { return echo; }));
                const Atom made = call(proxy()->toAtom(), "make", {});
                ASSERT_TRUE(atomIsObject(made));
                EXPECT_NE(made, echo);
                EXPECT_EQ(toplevelOf(made), reader);
                ScriptObject* argument = object(reader);
                for (int32_t v : { 7, 8 }) {
                    set(argument, "v", intToAtom(v));
                    Atom argv[2] = { kNullObjectAtom, argument->toAtom() };
                    const Atom result = atomPointer<ScriptObject>(made)->call(1, argv);
                    EXPECT_EQ(toplevelOf(result), reader);
                    EXPECT_EQ(get(result, "got"), intToAtom(v));
                }
                ASSERT_EQ(heard.size(), 2u);
                EXPECT_NE(heard[0], heard[1]) << "a new copy each call";
                for (Atom argumentCopy : heard) {
                    EXPECT_NE(argumentCopy, argument->toAtom());
                    EXPECT_EQ(toplevelOf(argumentCopy), toplevel);
                }
            } },
        { "an Error thrown inside arrives as the caller's own Error with its enumerable properties",
            [&] {
                set(published, "fail", function([&](int32_t, Atom*) -> Atom {
                    ClassClosure* type = toplevel->builtinClass(builtin::Error);
                    Atom argv[2] = { type->toAtom(), str("inside")->toAtom() };
                    const Atom error = type->construct(1, argv);
                    set(atomPointer<ScriptObject>(error), "code", intToAtom(42));
                    core()->throwException(Exception::create(core(), error));
                }));
                Atom thrown = kUndefinedAtom;
                try {
                    call(proxy()->toAtom(), "fail", {});
                } catch (const ScriptException& e) {
                    thrown = e.atom();
                }
                EXPECT_EQ(toplevelOf(thrown), reader);
                EXPECT_TRUE(reader->builtinClass(builtin::Error)->isInstance(thrown));
                EXPECT_EQ(get(thrown, "code"), intToAtom(42));
            } },
        { "for-in yields the target's names",
            [&] {
                std::set<std::string> own;
                for (int32_t i = published->nextNameIndex(0); i; i = published->nextNameIndex(i))
                    own.insert(text(published->nextName(i)));
                std::set<std::string> names;
                BridgeProxyObject* bridge = proxy();
                for (int32_t i = bridge->nextNameIndex(0); i; i = bridge->nextNameIndex(i)) {
                    names.insert(text(bridge->nextName(i)));
                    if (text(bridge->nextName(i)) == "count") {
                        EXPECT_EQ(bridge->nextValue(i), intToAtom(1));
                    }
                }
                EXPECT_EQ(names, own);
                EXPECT_TRUE(own.count("count") && own.count("name"));
            } },
        { "an empty input array gives an empty Array of the target toplevel",
            [&] {
                auto* arrays = static_cast<ArrayClass*>(reader->builtinClass(builtin::Array));
                const Atom copied = sandboxbridges::duplicateInputArguments(
                    reader, sandboxbridges::toplevelObject(toplevel)->toAtom(), arrays->newArray());
                ASSERT_TRUE(atomIsObject(copied));
                EXPECT_EQ(toplevelOf(copied), toplevel);
                EXPECT_TRUE(toplevel->builtinClass(builtin::Array)->isInstance(copied));
                EXPECT_EQ(atomPointer<ArrayObject>(copied)->getLength(), 0u);
                EXPECT_EQ(sandboxbridges::duplicateInputArguments(reader, intToAtom(1), arrays->newArray()),
                    kNullObjectAtom);
                EXPECT_EQ(sandboxbridges::duplicateOutputArgument(reader, kNullObjectAtom, intToAtom(9)),
                    intToAtom(9));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
