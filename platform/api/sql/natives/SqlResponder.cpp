// platform/api/sql/natives/SqlResponder.cpp
#include "platform/api/sql/natives/SqlResponder.h"

namespace tvmplus::sqlnatives {

namespace {

// A function-local static is built on first use, so a registration made during another unit's
// static initialisation still finds it ready.
ResponderCalls& registered()
{
    static ResponderCalls calls;
    return calls;
}

} // namespace

void registerResponderCalls(const ResponderCalls& calls)
{
    registered() = calls;
}

ScriptObject* responderObject(ResponderObject* responder)
{
    // Null also when nothing is registered yet; callResponder then does nothing.
    return responder && registered().object ? registered().object(responder) : nullptr;
}

void callResponder(ScriptObject* responder, bool isResult, Atom value)
{
    if (responder && registered().call)
        registered().call(responder, isResult, value);
}

} // namespace tvmplus::sqlnatives
