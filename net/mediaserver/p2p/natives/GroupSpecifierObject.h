// net/mediaserver/p2p/natives/GroupSpecifierObject.h
//
// GroupSpecifierObject: the native half of vexa.net.GroupSpecifier. Its
// option slots (each an encoded option, or empty) live in a
// GroupSpecifierText, which assembles the group's texts; the script
// members are written over it and over the groupspec helpers.
//
// GroupSpecifierClass: the class object, holding the two native helpers:
// the SHA-256 of a ByteArray and random hex digits from the kernel.
#pragma once

#include "gen/platform/GroupSpecifier.h"
#include "net/mediaserver/p2p/GroupSpecifierCodec.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ByteArrayObject;

class GroupSpecifierClass final : public ClassClosure {
public:
    using InstanceType = class GroupSpecifierObject;
    explicit GroupSpecifierClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // 64 lower-case hex digits of all the array's bytes, whatever its
    // position; TypeError 1009 for null.
    String* calcSHA256Digest(ByteArrayObject* data);
    // n random bytes as 2n hex digits; null for n above 32 or when the
    // kernel gives none.
    String* GetCryptoRandomString(uint32_t n);
};

class GroupSpecifierObject final : public ScriptObject {
public:
    GroupSpecifierObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }

    // The content version of the calling code.
    int32_t getQmvVersion();

    GroupSpecifierText& text() { return m_text; }

private:
    GroupSpecifierText m_text;
};

} // namespace tvmplus
