// runtime/vm/core/tests/OverrideRulesTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/OverrideRules.h"

namespace tvmplus {
namespace {

using M = DeclaredMember;

struct OverrideCase {
    BindingKind inherited;
    M member;
    bool withOverride;
    bool legal;
};

const OverrideCase kOverrideCases[] = {
    // Nothing inherited: a new member, never marked override.
    { kBindNone, M::Method, false, true },
    { kBindNone, M::Method, true, false },
    { kBindNone, M::Getter, false, true },
    { kBindNone, M::Setter, true, false },
    // A method is overridden only by a method, with the attribute.
    { kBindMethod, M::Method, true, true },
    { kBindMethod, M::Method, false, false },
    { kBindMethod, M::Getter, true, false },
    // Slots cannot be overridden at all.
    { kBindVar, M::Method, true, false },
    { kBindConst, M::Getter, false, false },
    // An accessor half: the same half overrides, the other half joins.
    { kBindGet, M::Getter, true, true },
    { kBindGet, M::Getter, false, false },
    { kBindGet, M::Setter, false, true },
    { kBindGet, M::Setter, true, false },
    { kBindSet, M::Getter, false, true },
    { kBindSet, M::Setter, true, true },
    { kBindGet, M::Method, true, false },
    // A full pair: either half needs the attribute.
    { kBindGetSet, M::Setter, true, true },
    { kBindGetSet, M::Setter, false, false },
    { kBindGetSet, M::Getter, true, true },
    { kBindGetSet, M::Method, true, false },
};

TEST(OverrideRulesTest, TableOfCases)
{
    for (const OverrideCase& c : kOverrideCases) {
        SCOPED_TRACE(testing::Message()
            << "inherited " << c.inherited << " member " << int(c.member) << " override " << c.withOverride);
        EXPECT_EQ(overrideLegal(c.inherited, c.member, c.withOverride), c.legal);
    }
}

} // namespace
} // namespace tvmplus
