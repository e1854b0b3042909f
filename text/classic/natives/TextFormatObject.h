// text/classic/natives/TextFormatObject.h
//
// TextFormatObject: an instance of vexa.text.TextFormat, one text-format
// record seen from script. A getter answers null while its property is
// unspecified; a setter given null or undefined makes it unspecified again.
// Only align (ArgumentError 2008) and display (TypeError 2007 for null)
// refuse a value; every other value converts as the VM converts it.
#pragma once

#include "gen/platform/TextFormat.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "text/classic/base/TextFormatRecord.h"

namespace tvmplus {

class ArrayObject;
class String;

class TextFormatObject final : public ScriptObject {
public:
    TextFormatObject(VTable* vtable, ScriptObject* delegate);

    TextFormatRecord& record() { return m_record; }
    const TextFormatRecord& record() const { return m_record; }

    // --- Natives, in declaration order ----------------------------------------
    String* getFont();
    void setFont(String* value);
    Atom getSize();
    void setSize(Atom value);
    Atom getColor();
    void setColor(Atom value);
    Atom getBold();
    void setBold(Atom value);
    Atom getItalic();
    void setItalic(Atom value);
    Atom getUnderline();
    void setUnderline(Atom value);
    String* getUrl();
    void setUrl(String* value);
    String* getTarget();
    void setTarget(String* value);
    String* getAlign();
    void setAlign(String* value);
    Atom getLeftMargin();
    void setLeftMargin(Atom value);
    Atom getRightMargin();
    void setRightMargin(Atom value);
    Atom getIndent();
    void setIndent(Atom value);
    Atom getLeading();
    void setLeading(Atom value);
    Atom getBlockIndent();
    void setBlockIndent(Atom value);
    Atom getBullet();
    void setBullet(Atom value);
    Atom getKerning();
    void setKerning(Atom value);
    Atom getLetterSpacing();
    void setLetterSpacing(Atom value);
    ArrayObject* getTabStops();
    void setTabStops(ArrayObject* value);
    String* getDisplay();
    void setDisplay(String* value);

private:
    // ToNumber rounded to the nearest integer, ties to even; NaN and
    // values out of the int range wrap as ToInt32 does.
    int32_t roundedInt(Atom value);
    Atom intOrNull(uint32_t bit, int32_t value);
    Atom booleanOrNull(uint32_t bit, bool value);
    String* textOrNull(uint32_t bit, const VexaString& value);
    void setInt(Atom value, uint32_t bit, int32_t TextFormatRecord::*member);
    void setBoolean(Atom value, uint32_t bit, bool TextFormatRecord::*member);
    void setText(String* value, uint32_t bit, VexaString TextFormatRecord::*member);

    TextFormatRecord m_record;
};

class TextFormatClass final : public ClassClosure {
public:
    using InstanceType = TextFormatObject;
    explicit TextFormatClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
