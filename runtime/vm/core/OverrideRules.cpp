// runtime/vm/core/OverrideRules.cpp
#include "runtime/vm/core/OverrideRules.h"

namespace tvmplus {

namespace {

// Rows by inherited kind 0-7, columns method, getter, setter.
// A = allowed, R = allowed and requires override, . = illegal.
constexpr char kRules[8][4] = {
    /* 0 none    */ "AAA",
    /* 1 method  */ "R..",
    /* 2 var     */ "...",
    /* 3 const   */ "...",
    /* 4 unused  */ "...",
    /* 5 getter  */ ".RA",
    /* 6 setter  */ ".AR",
    /* 7 get+set */ ".RR",
};

char rule(BindingKind inherited, DeclaredMember member)
{
    return kRules[inherited & 7][int(member)];
}

} // namespace

bool overrideAllowed(BindingKind inherited, DeclaredMember member)
{
    return rule(inherited, member) != '.';
}

bool overrideRequired(BindingKind inherited, DeclaredMember member)
{
    return rule(inherited, member) == 'R';
}

} // namespace tvmplus
