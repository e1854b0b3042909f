// player/core/SecurityContextScope.h: makes a security context the player's
// current one for a scope and restores the previous one at its end, also
// when the scope is left by an exception. A null context keeps the current,
// and so does a provisional one (made for a bare URL) while there is a
// current context.
//
// NullSecurityContextScope runs its body with no current context (what it
// does answers to nobody's content); PrivilegedActionScope runs it as the
// settings service's trusted content, in a legacy action frame of its own
// so that the older generation's version rules read that content's.
#pragma once

#include "net/access/SecurityContext.h"

class CorePlayer;

// player/core/SecurityContextScope.cpp: out of line, so that the scope's
// many users need not read the player's class (the setter it calls is out
// of line already).
class SecurityContextScope {
public:
    SecurityContextScope(CorePlayer* player, SecurityContext* context);
    ~SecurityContextScope();
    SecurityContextScope(const SecurityContextScope&) = delete;
    SecurityContextScope& operator=(const SecurityContextScope&) = delete;

private:
    CorePlayer* m_player;
    SecurityContext* m_saved;
};

// player/core/SecurityContextScope.cpp
class NullSecurityContextScope {
public:
    explicit NullSecurityContextScope(CorePlayer* player);
    ~NullSecurityContextScope();
    NullSecurityContextScope(const NullSecurityContextScope&) = delete;
    NullSecurityContextScope& operator=(const NullSecurityContextScope&) = delete;

private:
    CorePlayer* m_player;
    SecurityContext* m_saved;
};

class ActionContext;

// player/core/legacy/PrivilegedActionScope.cpp
class PrivilegedActionScope {
public:
    explicit PrivilegedActionScope(CorePlayer* player);
    ~PrivilegedActionScope();
    PrivilegedActionScope(const PrivilegedActionScope&) = delete;
    PrivilegedActionScope& operator=(const PrivilegedActionScope&) = delete;

private:
    CorePlayer* m_player;
    SecurityContext* m_savedContext;
    ActionContext* m_savedFrame;
};
