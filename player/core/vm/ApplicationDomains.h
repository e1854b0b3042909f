// player/core/vm/ApplicationDomains.h
//
// ApplicationDomains: the application runtime's two domains, which the main
// player's content sees between the platform library and its own code: the
// application domain over the platform environment, then the runtime's
// second domain over that. The runtime makes each environment the first
// time it is asked and answers the same one after, so every toplevel of
// the main player shares them.
#pragma once

namespace tvmplus {

class DomainEnv;

class ApplicationDomains {
public:
    virtual ~ApplicationDomains() = default;
    // The environment of the application domain over env (null: none).
    virtual DomainEnv* applicationEnv(DomainEnv* env) = 0;
    // The environment of the runtime's second domain over env (null: none).
    virtual DomainEnv* secondEnv(DomainEnv* env) = 0;
};

} // namespace tvmplus
