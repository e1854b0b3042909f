// player/movie/domains/tests/SecurityDomainTest.cpp: one SecurityDomain per
// security domain while script holds it, and no way for script to make one.
#include "gen/platform/SecurityDomain.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/movie/domains/SecurityDomainObject.h"
#include "player/movie/domains/tests/DomainFixture.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Exercises the currentDomain native and the class's constructor from C++, without running script.
// Each test pushes the content's code context to act as calling code, then checks which object is
// returned or which error is raised. The type member is looked up from toplevel during
// initialisation, so toplevel has to stay declared before it.
class SecurityDomainTest : public DomainFixture {
protected:
    SecurityDomainTest()
        : toplevel(newToplevel())
        , type(platformlib::SecurityDomain_class<SecurityDomainClass>(toplevel))
    {
    }

    PlayerToplevel* toplevel;
    SecurityDomainClass* type;
};

TEST_F(SecurityDomainTest, CurrentDomainIsOneObjectPerContent)
{
    // Runs before the frame is pushed, while there is no caller.
    EXPECT_EQ(raised([&] { type->getCurrentDomain(); }), 2000) << "no calling code";
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    SecurityDomainObject* first = type->getCurrentDomain();
    ASSERT_NE(first, nullptr);
    // The class holds its object weakly; no collection is requested between the two calls.
    EXPECT_EQ(type->getCurrentDomain(), first);
    EXPECT_EQ(first->getDomainID(), nullptr);
    EXPECT_EQ(first->record(), toplevel->codeContext()->securityContext()->getDomainRecord(0));
}

TEST_F(SecurityDomainTest, ScriptCannotConstructOne)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    Atom argv[1] = { type->toAtom() };
    // Calling code is present, so this refusal comes from the constructor's own check.
    EXPECT_EQ(raised([&] { type->construct(0, argv); }), 2012);
    // Nor after currentDomain made the content's own.
    type->getCurrentDomain();
    // Making the legitimate object used up its admission, so a direct construct is still refused.
    EXPECT_EQ(raised([&] { type->construct(0, argv); }), 2012);
}

} // namespace
} // namespace tvmplus::player_vm_test
