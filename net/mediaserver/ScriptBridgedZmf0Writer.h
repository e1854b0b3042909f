// net/mediaserver/ScriptBridgedZmf0Writer.h
//
// ScriptBridgedZmf0Writer: the legacy encoding-0 writer of an exchange that
// a script object owns, with the two script-value writers that append to
// its one buffer: encoding 0 (Zmf0ScriptWriter) and encoding 3 with the
// player's hooks (PlayerZmf3Writer, for the content version in force). The
// script value behind a legacy representative (kind 39) is written in the
// owner's encoding: encoding 0 directly, encoding 3 after marker 17.
//
// A script error while a value is written is caught under an exception
// frame, reported as uncaught with the owner as origin (zmfReportUncaught:
// the player's report, ZmfPlayerHooks.h) and ends the write with the
// buffer's flag: the bytes already written belong to no whole value. Each
// part keeps its own reference tables.
//
// The writer holds collected pointers in its fields: it lives where the
// collector scans, on the native stack or in collector stack memory
// (ZmfWriterHandle).
#pragma once

#include "net/mediaserver/BigEndianOutput.h"
#include "net/mediaserver/PlayerZmf3Codec.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "player/sharedobjects/Zmf0Writer.h"

namespace tvmplus {

class ScriptObject;

class ScriptBridgedZmf0Writer : public Zmf0Writer {
public:
    ScriptBridgedZmf0Writer(ScriptObject* owner, CorePlayer* player, bool strictArrays);

    ScriptObject* owner() const { return m_owner; }
    // The owner's object encoding, read at construction.
    int32_t encoding() const { return m_encoding; }
    Zmf0ScriptWriter& scriptWriter() { return m_script; }
    Zmf3Writer& zmf3Writer() { return m_zmf3; }
    // One script value in the owner's encoding (marker 17 before encoding 3).
    void writeScriptValue(Atom value);

protected:
    void writeBridgedValue(LegacyScriptObject* object) override;

private:
    ScriptObject* m_owner;
    Toplevel* m_toplevel;
    int32_t m_encoding;
    BigEndianOutput m_output;
    PlayerZmf3Writer m_zmf3;
    Zmf0ScriptWriter m_script;
};

} // namespace tvmplus
