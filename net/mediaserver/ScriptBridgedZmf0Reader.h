// net/mediaserver/ScriptBridgedZmf0Reader.h
//
// ScriptBridgedZmf0Reader: the legacy encoding-0 reader of an exchange that
// a script object owns, with the two script-value readers that consume its
// one input position. Marker 17 is always followed by an encoding-3 value
// (PlayerZmf3Reader), whatever the owner's encoding; typed objects
// (marker 16) and XML documents (15) are read as script values. Each comes
// back as a new legacy representative (kind 39) of the script value.
//
// A script error while a value is read is caught under an exception frame
// and reported as uncaught with the owner as origin (zmfReportUncaught: the
// player's report, ZmfPlayerHooks.h); the value stays undefined and the
// buffer's flag ends the read, since the position then lies inside a value.
//
// Like the writer, it lives where the collector scans (ZmfReaderHandle).
#pragma once

#include "net/mediaserver/BigEndianInput.h"
#include "net/mediaserver/PlayerZmf3Codec.h"
#include "net/mediaserver/Zmf0ScriptReader.h"
#include "player/sharedobjects/Zmf0Writer.h"

namespace tvmplus {

class ScriptObject;

class ScriptBridgedZmf0Reader : public Zmf0Writer {
public:
    ScriptBridgedZmf0Reader(
        ScriptObject* owner, const uint8_t* bytes, int32_t length, CorePlayer* player, bool strictArrays);

    ScriptObject* owner() const { return m_owner; }
    int32_t encoding() const { return m_encoding; }
    Zmf0ScriptReader& scriptReader() { return m_script; }
    Zmf3Reader& zmf3Reader() { return m_zmf3; }

protected:
    void readSwitchedValue(ScriptAtom& out) override;
    void readTypedObject(ScriptAtom& out) override;
    void readXMLDocument(ScriptAtom& out) override;

private:
    // Reads one script value (encoding 3 when zmf3) into a representative.
    void readWrapped(ScriptAtom& out, bool zmf3);

    ScriptObject* m_owner;
    Toplevel* m_toplevel;
    int32_t m_encoding;
    BigEndianInput m_input;
    PlayerZmf3Reader m_zmf3;
    Zmf0ScriptReader m_script;
};

} // namespace tvmplus
