// bench/builtins/JSONTreeCheck.h: whether a script value holds the same
// JSON tree as a RapidJSON value, so that the JSON benchmarks time two
// sides that agree. Numbers compare as doubles (so -0 equals 0, as
// RapidJSON's own comparison has it), strings by their UTF-8 bytes,
// arrays element by element, objects by their member count and each
// member found by name.
#pragma once

#include <rapidjson/document.h>

#include <cstring>

#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

inline bool sameJSONTree(Toplevel* toplevel, Atom ours, const rapidjson::Value& peer)
{
    TvmCore* core = toplevel->core();
    switch (peer.GetType()) {
    case rapidjson::kNullType:
        return atomIsNull(ours);
    case rapidjson::kFalseType:
        return ours == kFalseAtom;
    case rapidjson::kTrueType:
        return ours == kTrueAtom;
    case rapidjson::kNumberType:
        if (atomIsInt(ours))
            return double(atomIntValue(ours)) == peer.GetDouble();
        return atomIsDouble(ours) && atomDoubleValue(ours) == peer.GetDouble();
    case rapidjson::kStringType: {
        if (!atomIsString(ours))
            return false;
        const StringUtf8Copy bytes(atomPointer<String>(ours));
        return bytes.length() == int32_t(peer.GetStringLength())
            && std::memcmp(bytes.c_str(), peer.GetString(), peer.GetStringLength()) == 0;
    }
    case rapidjson::kArrayType: {
        auto* array
            = atomIsObject(ours) ? dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(ours)) : nullptr;
        if (!array || array->getLengthProperty() != peer.Size())
            return false;
        for (rapidjson::SizeType i = 0; i < peer.Size(); ++i)
            if (!sameJSONTree(toplevel, array->getUintProperty(i), peer[i]))
                return false;
        return true;
    }
    case rapidjson::kObjectType: {
        if (!atomIsObject(ours))
            return false;
        ScriptObject* object = atomPointer<ScriptObject>(ours);
        uint32_t members = 0;
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
            ++members;
        if (members != peer.MemberCount())
            return false;
        for (const auto& member : peer.GetObject()) {
            String* name = core->internString(
                core->newStringUTF8(reinterpret_cast<const uint8_t*>(member.name.GetString()),
                    int32_t(member.name.GetStringLength())));
            if (!sameJSONTree(toplevel, toplevel->getPublicProperty(ours, name), member.value))
                return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace tvmplus
