// runtime/builtins/classes/XMLClass.h
//
// XMLClass: the class object of XML. It carries the five E4X settings that
// parsing, copying and printing XML read: ignoreComments,
// ignoreProcessingInstructions, ignoreWhitespace and prettyPrinting as
// bits of one byte, and prettyIndent. Each toplevel's XML class object has
// its own; they start at the defaults (every flag set, indent 2) whenever
// the class object is made and are never saved.
//
// prettyIndent takes any int: a negative indent turns pretty printing off
// for the serialiser without clearing the flag.
//
// Calling XML converts its first argument with ToXML (nothing, null and
// undefined count as the empty String: an empty text node); constructing
// does the same but deep-copies an XML or XMLList argument's result, so
// new XML(x) is never x.
#pragma once

#include <cstdint>

#include "gen/builtin/XML.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class XMLObject;

class XMLClass final : public ClassClosure {
public:
    enum SettingsFlag : uint8_t {
        kIgnoreComments = 1,
        kIgnoreProcessingInstructions = 2,
        kIgnoreWhitespace = 4,
        kPrettyPrinting = 8,
    };
    static constexpr uint8_t kDefaultFlags = 15;
    static constexpr int32_t kDefaultPrettyIndent = 2;

    explicit XMLClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    bool hasFlag(SettingsFlag flag) const { return (m_flags & flag) != 0; }
    void setFlag(SettingsFlag flag, bool on) { m_flags = uint8_t(on ? m_flags | flag : m_flags & ~flag); }
    // Every flag set and prettyIndent 2.
    void restoreDefaults()
    {
        m_flags = kDefaultFlags;
        m_prettyIndent = kDefaultPrettyIndent;
    }

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    // E4X ToXML: TypeError 1009 for null, 1010 for undefined; an XML value
    // itself; a list of one item that item (1088 for any other list);
    // anything else parsed, where the text must hold exactly one element
    // besides whitespace text, comments, PIs and CDATA (else 1088), or
    // one node of any kind, or nothing (an empty text node).
    XMLObject* toXML(Atom value);

    // --- Natives ------------------------------------------------------------------

    bool getIgnoreComments() const { return hasFlag(kIgnoreComments); }
    void setIgnoreComments(bool on) { setFlag(kIgnoreComments, on); }
    bool getIgnoreProcessingInstructions() const { return hasFlag(kIgnoreProcessingInstructions); }
    void setIgnoreProcessingInstructions(bool on) { setFlag(kIgnoreProcessingInstructions, on); }
    bool getIgnoreWhitespace() const { return hasFlag(kIgnoreWhitespace); }
    void setIgnoreWhitespace(bool on) { setFlag(kIgnoreWhitespace, on); }
    bool getPrettyPrinting() const { return hasFlag(kPrettyPrinting); }
    void setPrettyPrinting(bool on) { setFlag(kPrettyPrinting, on); }
    int32_t getPrettyIndent() const { return m_prettyIndent; }
    void setPrettyIndent(int32_t indent) { m_prettyIndent = indent; }

    using InstanceType = XMLObject;
    builtinlib::XMLClassSlots m_slots {};

private:
    int32_t m_prettyIndent = kDefaultPrettyIndent;
    uint8_t m_flags = kDefaultFlags;
};

} // namespace tvmplus
