// net/mediaserver/OwnerEncoding.h
//
// The object encoding of the script object that owns an exchange of the
// legacy engine: a NetConnection's, NetStream's or SharedObject's (package
// vexa.net, subclasses included) "objectEncoding"; 3 for any other owner.
// Below 3 script values travel in encoding 0, from 3 on in encoding 3.
#pragma once

#include <cstdint>

namespace tvmplus {

class ScriptObject;

int32_t ownerObjectEncoding(ScriptObject* owner);

} // namespace tvmplus
