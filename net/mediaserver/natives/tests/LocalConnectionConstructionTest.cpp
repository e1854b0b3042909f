// net/mediaserver/natives/tests/LocalConnectionConstructionTest.cpp: a new
// LocalConnection is its own client, with no record and empty state; the
// script members are a stub on this device.
#include "gen/platform/LocalConnection.h"
#include "gen/platform/PlatformBlock.h"
#include "net/mediaserver/natives/LocalConnectionObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::player_vm_test {
namespace {

class LocalConnectionConstructionTest : public PlayerCoreFixture { };

TEST_F(LocalConnectionConstructionTest, ANewConnectionIsItsOwnClient)
{
    PlayerToplevel* toplevel = newToplevel();
    ClassClosure* type = toplevel->platformClass(platformlib::classes::LocalConnection);
    // The class fills the receiver slot, which the argument count leaves out, so a call without
    // arguments still passes an array of one atom.
    Atom argv[1] = { type->toAtom() };
    auto* connection
        = dynamic_cast<LocalConnectionObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    ASSERT_NE(connection, nullptr);
    keep(connection);
    // This asks the native object directly. The script getter in the next test reads something
    // else and answers null for a connection just as new.
    EXPECT_EQ(connection->client(), connection);
    EXPECT_EQ(connection->record(), nullptr);
    // The script constructor has made the property bag.
    EXPECT_TRUE(atomIsObject(connection->m_slots.m_stubProperties));
}

TEST_F(LocalConnectionConstructionTest, TheStubKeepsWhatContentSetsAndDoesNothingElse)
{
    using D = platformlib::LocalConnectionDispatch;
    PlayerToplevel* toplevel = newToplevel();
    ClassClosure* type = toplevel->platformClass(platformlib::classes::LocalConnection);
    Atom argv[1] = { type->toAtom() };
    auto* connection = atomPointer<ScriptObject>(type->construct(0, argv));
    keep(connection);
    // The script getter reads the stub's bag, which holds no client yet, so it gives null although
    // the native client is the connection itself.
    EXPECT_TRUE(atomIsNull(callByDispatchId(toplevel, connection, D::client_get))) << "before any set";
    ScriptObject* client = ObjectCreators::current()->newObject(toplevel);
    keep(client);
    callByDispatchId(toplevel, connection, D::client_set, client->toAtom());
    // Atoms are compared, so the getter must return the very same object and not an equal one.
    EXPECT_EQ(callByDispatchId(toplevel, connection, D::client_get), client->toAtom());

    callByDispatchId(toplevel, connection, D::isPerUser_set, kTrueAtom);
    // Unlike client, this property does not give back what was set: it reads false right after
    // true was stored.
    EXPECT_EQ(callByDispatchId(toplevel, connection, D::isPerUser_get), kFalseAtom);
    EXPECT_TRUE(atomIsNull(callByDispatchId(toplevel, connection, D::domain_get)));
    const Atom name = core()->internStringLatin1("_game")->toAtom();
    const Atom method = core()->internStringLatin1("score")->toAtom();
    // A braced list is evaluated from left to right, so all five calls, ending with close, have
    // run before the first answer is compared.
    for (const Atom answer : { callByDispatchId(toplevel, connection, D::connect, name),
             callByDispatchId(toplevel, connection, D::send, name, method, intToAtom(1), intToAtom(2)),
             callByDispatchId(toplevel, connection, D::allowDomain, name),
             callByDispatchId(toplevel, connection, D::allowInsecureDomain, name),
             callByDispatchId(toplevel, connection, D::close) })
        EXPECT_EQ(answer, kUndefinedAtom);
    // This getter belongs to the class, so the call goes to type and not to the connection.
    EXPECT_EQ(callByDispatchId(toplevel, type, D::class_isSupported_get), kFalseAtom);
    // Read again after close, to show that none of the five calls cleared or replaced the client
    // set earlier.
    EXPECT_EQ(callByDispatchId(toplevel, connection, D::client_get), client->toAtom())
        << "calls leave the bag as it was";
}

} // namespace
} // namespace tvmplus::player_vm_test
