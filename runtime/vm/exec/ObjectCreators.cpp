// runtime/vm/exec/ObjectCreators.cpp
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {
// Keeps one process-wide set of creators, with a do-nothing default so that the current pointer is
// never null.
class NoObjectCreators final : public ObjectCreators { };
NoObjectCreators gNoCreators;
ObjectCreators* gCreators = &gNoCreators;
} // namespace

ObjectCreators* ObjectCreators::current()
{
    return gCreators;
}

ObjectCreators* ObjectCreators::install(ObjectCreators* creators)
{
    // The default is reported as null, and installing null restores it.
    ObjectCreators* previous = gCreators == &gNoCreators ? nullptr : gCreators;
    gCreators = creators ? creators : &gNoCreators;
    return previous;
}

} // namespace tvmplus
