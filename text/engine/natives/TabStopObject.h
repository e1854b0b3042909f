// text/engine/natives/TabStopObject.h
//
// TabStopObject: the native half of vexa.text.engine.TabStop, one stop of
// a text block's tab stops: its alignment (a code of kTabAlignmentNames),
// its position in pixels from the line's start (never negative; NaN is
// kept) and the text a decimal stop aligns on (interned, never null).
#pragma once

#include "gen/platform/TabStop.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class String;

class TabStopObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~TabStopObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    String* getAlignment();
    void setAlignment(String* value);
    double getPosition() const { return m_position; }
    void setPosition(double value);
    String* getDecimalAlignmentToken() const { return m_decimalAlignmentToken; }
    void setDecimalAlignmentToken(String* value);

    int32_t alignmentCode() const { return m_alignment; }

private:
    int32_t m_alignment = 0;
    double m_position = 0.0;
    String* m_decimalAlignmentToken = nullptr; // counted
};

class TabStopClass final : public ClassClosure {
public:
    using InstanceType = TabStopObject;
    explicit TabStopClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
