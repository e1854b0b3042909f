// player/core/tests/ObjectAccessTest.cpp: the cross-domain rule of running
// legacy code reaching legacy objects.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "net/access/SecurityContext.h"

#include <utility>

namespace {

class ObjectAccessTest : public LegacyPlayerFixture {
protected:
    // The contexts of two domains' code (held by the caller's stack, which
    // the collector scans).
    std::pair<SecurityContext*, SecurityContext*> twoDomains()
    {
        static int kHere = 0;
        static int kThere = 0;
        player()->setRootMovieVersion(10);
        return { SecurityContext::create(gc(), &kHere, 10), SecurityContext::create(gc(), &kThere, 10) };
    }
};

TEST_F(ObjectAccessTest, CrossDomainRuleByMode)
{
    auto [here, there] = twoDomains();
    player()->setCurrentSecurityContext(here);

    LegacyScriptObject* clipRoot = clip(addClip(level0(), "c"));
    clipRoot->setSecurityContext(there);
    LegacyScriptObject* plain = newObject();
    plain->setSecurityContext(there);
    LegacyScriptObject* local = newObject();
    local->setSecurityContext(here);

    const struct {
        const char* what;
        LegacyScriptObject* object;
        int mode;
        bool allowed;
    } cases[] = {
        { "a clip's own root object, mode 0", clipRoot, 0, true },
        { "a clip's own root object, mode 1", clipRoot, 1, false },
        { "another domain's object, mode 0", plain, 0, false },
        { "another domain's object, mode 2", plain, 2, true },
        { "the same domain's object", local, 1, true },
        { "no object", nullptr, 0, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(player()->canAccessObjectCrossDomain(c.object, c.mode), c.allowed) << c.what;
    player()->setCurrentSecurityContext(nullptr);
}

// The arguments accessors are shared by the code of every domain: they take
// on the running code's contexts, so another domain's code may still use
// them, and the target context stands over the code's own.
TEST_F(ObjectAccessTest, TheArgumentsAccessorsFollowTheCurrentContexts)
{
    auto [here, there] = twoDomains();
    player()->setCurrentSecurityContext(here);
    LegacyScriptObject* getter = player()->argumentsGetter().objectValue();
    LegacyScriptObject* setter = player()->argumentsSetter().objectValue();

    player()->setCurrentSecurityContext(there);
    for (LegacyScriptObject* accessor : { getter, setter }) {
        EXPECT_EQ(accessor->getSecurityContextPtr(), there);
        EXPECT_TRUE(player()->canAccessObjectCrossDomain(accessor, 1));
    }
    player()->setCurrentTargetSecurityContext(here);
    EXPECT_EQ(player()->currentTargetSecurityContext(), here);
    EXPECT_EQ(getter->getSecurityContextPtr(), here);
    player()->setCurrentTargetSecurityContext(nullptr);
    EXPECT_EQ(setter->getSecurityContextPtr(), there);
    player()->setCurrentSecurityContext(nullptr);
}

// Level 0's object is made with the player, before any content gave its
// movie a sandbox. It takes the movie's when that comes, so code of the movie
// (under its root's sandbox) still reaches and writes the root's variables;
// a root that has a sandbox keeps it.
TEST_F(ObjectAccessTest, ARootMadeBeforeItsMoviesSandboxTakesIt)
{
    auto [here, there] = twoDomains();
    ScriptPlayer* movie = player()->rootMovie();
    LegacyScriptObject* root = clip(level0());
    ASSERT_EQ(root->getSecurityContextPtr(), nullptr);

    movie->setSecurityContext(here);
    EXPECT_EQ(root->getSecurityContextPtr(), here);
    EXPECT_EQ(player()->clipRootSecurityContext(movie), here);

    player()->setCurrentSecurityContext(movie->securityContext());
    player()->setVariableFromStrings(movie, "_level0:v", "ab");
    char* value = player()->getVariableText(root, name("_level0:v"));
    EXPECT_STREQ(value, "ab");
    VHgc::systemFree(value);
    player()->setCurrentSecurityContext(nullptr);

    movie->setSecurityContext(there);
    EXPECT_EQ(root->getSecurityContextPtr(), here);
}

} // namespace
