// player/core/tests/SecurityScopesTest.cpp: the scopes that run a body with
// no current security context and as the player's privileged content, and
// what each gives back at its end.
#include "LegacyPlayerFixture.h"

#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/platform/CTGlobals.h"

namespace {

class SecurityScopesTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* collector) override
    {
        return std::make_unique<NoticePlayer>(&m_globals, collector);
    }
    SecurityContext* movieContext()
    {
        return player()->securityTable().getContextForMovie(
            UrlResolution("http://a.example/m.qmv"), 9, false, 1, nullptr);
    }
    CTGlobals m_globals;
};

TEST_F(SecurityScopesTest, NullScopeClearsTheCurrentContextAndGivesItBack)
{
    SecurityContext* movie = movieContext();
    ASSERT_NE(movie, nullptr);
    SecurityContextScope in(player(), movie);
    {
        NullSecurityContextScope none(player());
        EXPECT_EQ(player()->currentSecurityContext(), nullptr);
    }
    EXPECT_EQ(player()->currentSecurityContext(), movie);
}

TEST_F(SecurityScopesTest, PrivilegedScopeRunsAsTheSettingsServiceInAFrameOfItsVersion)
{
    SecurityContext* movie = movieContext();
    ASSERT_NE(movie, nullptr);
    SecurityContextScope in(player(), movie);
    ActionContext* outer = ActionContext::create(player(), 0);
    outer->version = 9;
    player()->setCurrentActionContext(outer);
    {
        PrivilegedActionScope privileged(player());
        SecurityContext* current = player()->currentSecurityContext();
        EXPECT_EQ(current, player()->securityTable().getPrivilegedContext());
        ActionContext* frame = player()->currentActionContext();
        ASSERT_NE(frame, outer);
        EXPECT_EQ(frame->parent(), outer);
        EXPECT_EQ(frame->version, current->qmvVersion());
        // Nested scopes each give back what they found.
        {
            NullSecurityContextScope none(player());
            EXPECT_EQ(player()->currentSecurityContext(), nullptr);
        }
        EXPECT_EQ(player()->currentSecurityContext(), current);
    }
    EXPECT_EQ(player()->currentSecurityContext(), movie);
    EXPECT_EQ(player()->currentActionContext(), outer);
    player()->setCurrentActionContext(nullptr);
}

} // namespace
