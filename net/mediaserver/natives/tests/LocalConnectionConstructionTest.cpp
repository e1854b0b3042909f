// net/mediaserver/natives/tests/LocalConnectionConstructionTest.cpp: a new
// LocalConnection is its own client, with no record and empty state.
#include "gen/platform/PlatformBlock.h"
#include "net/mediaserver/natives/LocalConnectionObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {
namespace {

class LocalConnectionConstructionTest : public PlayerCoreFixture { };

TEST_F(LocalConnectionConstructionTest, ANewConnectionIsItsOwnClient)
{
    PlayerToplevel* toplevel = newToplevel();
    ClassClosure* type = toplevel->platformClass(platformlib::classes::LocalConnection);
    Atom argv[1] = { type->toAtom() };
    auto* connection
        = dynamic_cast<LocalConnectionObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    ASSERT_NE(connection, nullptr);
    keep(connection);
    EXPECT_EQ(connection->client(), connection);
    EXPECT_EQ(connection->record(), nullptr);
    EXPECT_EQ(connection->m_slots.m_stubProperties, kNullObjectAtom);
}

} // namespace
} // namespace tvmplus::player_vm_test
