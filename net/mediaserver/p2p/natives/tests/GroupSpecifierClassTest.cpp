// net/mediaserver/p2p/natives/tests/GroupSpecifierClassTest.cpp: the script
// GroupSpecifier: the texts its members build, the errors they raise (and
// the lists a failed address leaves alone), and its static helpers.
#include "gen/builtin/ByteArray.h"
#include "gen/platform/GroupSpecifier.h"
#include "gen/platform/PlatformBlock.h"
#include "net/mediaserver/p2p/natives/GroupSpecifierObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <functional>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

using Dispatch = platformlib::GroupSpecifierDispatch;

// Drives the script class GroupSpecifier through its dispatch ids and compares the resulting hex
// texts and errors. The fixture fetches the class once from a new toplevel; make constructs
// instances, call invokes a member on an instance or a static helper on the class object, and
// outcome turns either an answer or a thrown script error into one comparable string. The first
// test carries one instance through a run of changes, so its expectations build on the earlier
// steps. The second is a table of independent calls.
class GroupSpecifierClassTest : public PlayerCoreFixture {
protected:
    GroupSpecifierClassTest()
        : toplevel(newToplevel())
        , cls(toplevel->platformClass(platformlib::classes::GroupSpecifier))
        , code(core(), toplevel->codeContext())
    {
    }

    // A C++ null becomes the script null object, which lets a test pass null where a name is
    // expected.
    Atom atom(const char* value) { return value ? str(value)->toAtom() : kNullObjectAtom; }

    ScriptObject* make(const char* name)
    {
        // The first entry is the class as receiver; the count given to construct covers the name
        // alone, hence 1 for an array of two.
        Atom argv[2] = { cls->toAtom(), atom(name) };
        auto* made = atomPointer<ScriptObject>(static_cast<ClassClosure*>(cls)->construct(1, argv));
        keep(made);
        return made;
    }

    // work's answer as text, or "Class #id message" of what it threw.
    std::string outcome(const std::function<Atom()>& work)
    {
        // The work runs inside the try, so errors from building an instance are caught as well as
        // those from calling a member.
        try {
            const Atom answer = work();
            return atomIsNull(answer) ? std::string("null") : text(answer);
        } catch (const ScriptException& e) {
            const Atom thrown = e.atom();
            // A numbered error's message is its number's; only the
            // unnumbered ones carry a text of their own.
            const int32_t id = errorIdOf(e);
            // With id 1009 the result is "TypeError #1009"; with id 0 a blank and the message
            // follow, so an unnumbered error with an empty message ends in a blank, as in
            // "RangeError #0 ".
            return textOf(atomPointer<ScriptObject>(thrown)->traits()->name()) + " #" + std::to_string(id)
                + (id ? std::string() : " " + messageOf(e));
        }
    }

    template <class... Args> Atom call(ScriptObject* receiver, uint32_t id, Args... args)
    {
        // The receiver decides the kind of call: an instance for ordinary members, cls for the ids
        // that begin with class_.
        return callByDispatchId(toplevel, receiver, id, args...);
    }

    ByteArrayObject* bytes(const char* value)
    {
        // The bytes come from the class's own stringToBytes helper, so the digest cases below
        // depend on that helper too.
        auto* made = atomPointer<ByteArrayObject>(call(cls, Dispatch::class_stringToBytes, atom(value)));
        keep(made);
        return made;
    }

    // Declared before cls and code because members are initialized in declaration order and both
    // of those are made from the toplevel.
    PlayerToplevel* toplevel;
    ScriptObject* cls;
    // The calling code, whose content version the constructor reads.
    CodeContextFrameGuard code;
};

TEST_F(GroupSpecifierClassTest, MembersBuildTheOptionTextsInTheirOrder)
{
    ScriptObject* spec = make("a");
    EXPECT_EQ(text(call(spec, Dispatch::toString)), "G:020e6100");
    call(spec, Dispatch::postingEnabled_set, kTrueAtom);
    EXPECT_EQ(call(spec, Dispatch::postingEnabled_get), kTrueAtom);
    EXPECT_EQ(text(call(spec, Dispatch::toString)), "G:0103020e6100");
    // The version option only above 1; below 1 stores 1.
    call(spec, Dispatch::minGroupspecVersion_set, intToAtom(0));
    EXPECT_EQ(call(spec, Dispatch::minGroupspecVersion_get), intToAtom(1));
    EXPECT_EQ(text(call(spec, Dispatch::groupspecWithoutAuthorizations)), "G:0103020e6100");
    // The setter takes 3 and the version option moves in front of the posting flag: 027f03, then
    // 0103, then the name.
    call(spec, Dispatch::minGroupspecVersion_set, intToAtom(3));
    EXPECT_EQ(text(call(spec, Dispatch::groupspecWithoutAuthorizations)), "G:027f030103020e6100");

    // Addresses with the port in the text or as an argument; IPv6 in
    // brackets.
    call(spec, Dispatch::addIPMulticastAddress, atom("224.0.0.255:30000"));
    // The same address is added twice on purpose: both entries stay, so the text holds the option
    // two times. Port 30000 is 7530 in hex.
    call(spec, Dispatch::addIPMulticastAddress, atom("224.0.0.255"), intToAtom(30000));
    EXPECT_EQ(text(call(spec, Dispatch::groupspecExtras)), "070ae00000ff7530070ae00000ff7530");
    // Empties the list so that the next expectation holds the IPv6 option alone.
    call(spec, Dispatch::clearIPMulticastAddresses);
    call(spec, Dispatch::addIPMulticastAddress, atom("[FF0E::1]:30000"));
    // The leading 13 is 19 in hex: one code byte, sixteen address bytes and two port bytes. The 24
    // zero digits are the twelve bytes that the double colon stands for.
    EXPECT_EQ(text(call(spec, Dispatch::groupspecExtras)), "130aff0e" + std::string(24, '0') + "00017530");
    // A failed address throws and leaves the list as it was.
    EXPECT_EQ(outcome([&] { return call(spec, Dispatch::addIPMulticastAddress, atom("nothing")); }),
        "ArgumentError #0 Invalid address");
    EXPECT_EQ(text(call(spec, Dispatch::groupspecExtras)), "130aff0e" + std::string(24, '0') + "00017530");

    // A posting password without salt: its text, and the digest option of
    // 33 bytes (code and SHA-256) among the identity's options.
    call(spec, Dispatch::setPostingPassword, atom("secret"));
    // Length 07 counts the code byte and the six characters of "secret", which follow in hex.
    EXPECT_EQ(text(call(spec, Dispatch::authorizations)), "0717736563726574");
    const std::string whole = text(call(spec, Dispatch::groupspecWithAuthorizations));
    // The expected digest is computed by the class itself and searched for anywhere in the text,
    // so this line checks presence and not position.
    EXPECT_NE(whole.find("2107" + text(call(cls, Dispatch::class_SHA256, bytes("secret")->toAtom()))),
        std::string::npos)
        << whole;
    // makeUnique puts a 32-byte suffix after the name, a new one each time.
    call(spec, Dispatch::makeUnique);
    const std::string once = text(call(spec, Dispatch::toString));
    call(spec, Dispatch::makeUnique);
    EXPECT_NE(text(call(spec, Dispatch::toString)), once);
    // After the name option 020e61 comes 21, which is 33: the code byte 0e and the 32 bytes of the
    // suffix.
    EXPECT_NE(once.find("020e61210e"), std::string::npos) << once;
}

TEST_F(GroupSpecifierClassTest, HelpersAndTheirErrors)
{
    // The work is stored as a function so that its errors arise inside outcome and not while the
    // table is being built.
    struct Case {
        const char* what;
        std::function<Atom()> work;
        std::string expected;
    };
    const std::string abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Two cases treat "ab" differently: as a salt it is text and becomes 6162, as a peer id it is
    // already hex and is copied. For the salted digest the hashed bytes are "ab" then "c", which
    // is why the digest of "abc" appears. For vlu, 300 is 2 * 128 + 44, giving 82 (2 with the
    // continuation bit) and 2c.
    const Case cases[] = {
        { "empty name", [&] { return make("")->toAtom(); }, "ArgumentError #0 Name can not be empty" },
        { "null name", [&] { return make(nullptr)->toAtom(); }, "ArgumentError #0 Name can not be empty" },
        { "two double colons",
            [&] { return call(cls, Dispatch::class_inet_ptohex6, atom("1::2::3"), intToAtom(0)); },
            "RangeError #0 " },
        { "dotted tail",
            [&] {
                // Six groups fill twelve bytes, the dotted tail fills the last four as 01020304,
                // and port 0 adds 0000.
                return call(cls, Dispatch::class_inet_ptohex6, atom("1:2:3:4:5:6:1.2.3.4"), intToAtom(0));
            },
            "000100020003000400050006010203040000" },
        { "null address", [&] { return call(cls, Dispatch::class_inet_ptohex4, kNullObjectAtom); },
            "TypeError #1009" },
        { "byte above 255", [&] { return call(cls, Dispatch::class_hexByte, intToAtom(256)); },
            "RangeError #0 " },
        { "vlu", [&] { return call(cls, Dispatch::class_vlu, intToAtom(300)); }, "822c" },
        { "too many random bytes",
            [&] { return call(cls, Dispatch::class_GetCryptoRandomString, intToAtom(33)); }, "null" },
        { "digest of every byte",
            [&] { return call(cls, Dispatch::class_calcSHA256Digest, bytes("abc")->toAtom()); }, abcDigest },
        { "salted digest",
            [&] { return call(cls, Dispatch::class_SaltedSHA256, atom("ab"), bytes("c")->toAtom()); },
            "6162" + abcDigest },
        { "unsalted digest",
            [&] { return call(cls, Dispatch::class_SaltedSHA256, kNullObjectAtom, bytes("abc")->toAtom()); },
            abcDigest },
        { "bootstrap peer", [&] { return call(cls, Dispatch::class_encodeBootstrapPeerIDSpec, atom("ab")); },
            "020bab" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.work), c.expected) << c.what;
    // 32 bytes is accepted where 33 gave null above, and gives two hex digits per byte.
    const std::string random = text(call(cls, Dispatch::class_GetCryptoRandomString, intToAtom(32)));
    EXPECT_EQ(random.size(), 64u);
    EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The setter in the first test accepted 3, so this maximum is a reported value and not a limit
    // which that setter applies.
    EXPECT_EQ(call(cls, Dispatch::class_maxSupportedGroupspecVersion_get), intToAtom(2));
}

} // namespace
} // namespace tvmplus::player_vm_test
