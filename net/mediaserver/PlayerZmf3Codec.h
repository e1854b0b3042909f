// net/mediaserver/PlayerZmf3Codec.h
//
// The encoding-3 writer and reader the player uses for byte arrays and
// shared objects: the base codec with the hooks for the player's classes
// and for content of older versions. The player's legacy XML document is
// marker 7 with its text (a reference or the text inline), read back as a
// new document, and a MovieClip is written as undefined (ZmfPlayerHooks.h;
// without the player, marker 7 reads as the base codec's XML). Content of
// version 9 or lower knows no dictionaries or vectors: its writer writes a
// Dictionary as a plain dynamic object (marker 10) and its reader refuses
// markers 13 to 17 with RangeError 2006. The content version is the
// caller's (the player's version in force).
#pragma once

#include <cstdint>

#include "runtime/builtins/bytes/Zmf3Reader.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"

namespace tvmplus {

class PlayerZmf3Writer final : public Zmf3Writer {
public:
    static constexpr int32_t kLastVersionWithoutDictionaries = 9;

    PlayerZmf3Writer(Toplevel* toplevel, DataOutput& target, int32_t contentVersion)
        : Zmf3Writer(toplevel, target)
        , m_contentVersion(contentVersion)
    {
    }

    bool writeExtension(Atom value) override;

private:
    int32_t m_contentVersion;
};

class PlayerZmf3Reader final : public Zmf3Reader {
public:
    PlayerZmf3Reader(Toplevel* toplevel, DataInput& source, int32_t contentVersion)
        : Zmf3Reader(toplevel, source)
        , m_contentVersion(contentVersion)
    {
    }

    bool readExtension(uint8_t marker, Atom& value) override;

private:
    int32_t m_contentVersion;
};

} // namespace tvmplus
