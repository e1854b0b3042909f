// net/mediaserver/natives/tests/NetConnectionConstructionTest.cpp: what a
// NetConnection takes when it is made.
#include "gen/platform/PlatformBlock.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

class NetConnectionConstructionTest : public PlayerCoreFixture {
protected:
    // Members are built in the order of their declaration, so the toplevel exists before the
    // movie. The two are not linked here; a test that needs the link makes it itself.
    NetConnectionConstructionTest()
        : toplevel(newToplevel())
        , movie(player())
    {
    }
    NetConnectionClass* type()
    {
        return static_cast<NetConnectionClass*>(toplevel->platformClass(platformlib::classes::NetConnection));
    }
    // Works only after the test has bound the movie to the toplevel and entered a code context;
    // without these, construct throws, as the last test shows.
    NetConnectionObject* make()
    {
        Atom argv[1] = { type()->toAtom() };
        auto* made
            = dynamic_cast<NetConnectionObject*>(atomPointer<ScriptObject>(type()->construct(0, argv)));
        keep(made);
        return made;
    }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
};

TEST_F(NetConnectionConstructionTest, AConnectionKeepsTheEncodingOfItsConstruction)
{
    // This binding lets a new connection find its owning movie, which is checked further down.
    core()->setMovieToplevel(&movie, toplevel);
    CodeContextFrameGuard code(core(), toplevel->codeContext());
    EXPECT_EQ(type()->getDefaultObjectEncoding(), 3u);
    type()->setDefaultObjectEncoding(0);
    NetConnectionObject* first = make();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getObjectEncoding(), 0u);
    type()->setDefaultObjectEncoding(3);
    // The first connection was made under a default of 0 and still answers 0 after the default
    // went back to 3; only the one made next gets 3.
    EXPECT_EQ(first->getObjectEncoding(), 0u);
    EXPECT_EQ(make()->getObjectEncoding(), 3u);
    EXPECT_EQ(first->owningMovie(), &movie);
    EXPECT_NE(first->unconnectedPeerStreams(), nullptr);
    // The movie goes away with the fixture, so the core must drop its link to it first.
    core()->setMovieToplevel(&movie, nullptr);
}

TEST_F(NetConnectionConstructionTest, ThePeerTransportIsReadyOnlyWhenConnected)
{
    core()->setMovieToplevel(&movie, toplevel);
    CodeContextFrameGuard code(core(), toplevel->codeContext());
    NetConnectionObject* connection = make();
    EXPECT_FALSE(connection->peerTransportReady()) << "no session";
    NetConnectionSession session;
    // Readiness needs two things at once, and the steps below add and remove them one by one:
    // peerToPeer with state unset is false, with state 1 it is true, and without peerToPeer it is
    // false again.
    session.peerToPeer = true;
    connection->setSession(&session);
    EXPECT_FALSE(connection->peerTransportReady()) << "not connected yet";
    session.state = 1;
    EXPECT_TRUE(connection->peerTransportReady());
    session.peerToPeer = false;
    EXPECT_FALSE(connection->peerTransportReady());
    // The session lives on this test's stack, so the connection must let go of it before the scope
    // ends.
    connection->setSession(nullptr);
    core()->setMovieToplevel(&movie, nullptr);
}

TEST_F(NetConnectionConstructionTest, CodeWithoutAMovieCannotMakeOne)
{
    // No movie is bound and no code context is entered here, which is the one difference from
    // make() in the tests above.
    Atom argv[1] = { type()->toAtom() };
    try {
        type()->construct(0, argv);
        // Reached only if construct returns. ADD_FAILURE records the failure in the normal way and
        // throws no ScriptException, so the handler below cannot hide it.
        ADD_FAILURE() << "made without a movie";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2000);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
