// text/classic/natives/StyleSheetObject.h
//
// StyleSheetObject: an instance of vexa.text.StyleSheet. Its script slot
// _css maps lower-case style names to the plain style objects script gave;
// the native member _styles maps them to the TextFormat objects that fields
// read (findStyle). ScriptStyleSheetRef is how a field reaches a sheet: the
// field's own reference object, reused when another sheet is assigned,
// which keeps the sheet alive (a root of its own) while the field uses it.
#pragma once

#include <memory>

#include "gen/platform/StyleSheet.h"
#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "text/classic/StyleSheetImpl.h"

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class String;
class TvmCore;

class StyleSheetObject final : public EventDispatcherObject {
public:
    StyleSheetObject(VTable* vtable, ScriptObject* delegate);
    ~StyleSheetObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The format record of the style of that name (lower-cased), or null.
    // An error raised while it is looked up is reported as uncaught and
    // gives null.
    const TextFormatRecord* findStyle(const char* name);

    // --- Natives, in declaration order ----------------------------------------
    Atom get_styles();
    void set_styles(Atom styles);
    void _update();
    Atom _parseCSSInternal(String* text);
    String* _parseCSSFontFamily(String* fontFamily);
    uint32_t _parseColor(String* color);

    // The parsers behind the last two, for the compiled members.
    static String* parseFontFamilyText(TvmCore* core, String* fontFamily);
    static uint32_t parseColorText(String* color);

    platformlib::StyleSheetSlots m_slots {};

private:
    ScriptObject* m_styles = nullptr;
};

class StyleSheetClass final : public EventDispatcherClass {
public:
    using InstanceType = StyleSheetObject;
    explicit StyleSheetClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }
};

class ScriptStyleSheetRef final : public StyleSheetImpl {
public:
    explicit ScriptStyleSheetRef(VHgc::GC* gc);
    ~ScriptStyleSheetRef() override;
    StyleSheetObject* sheet() const { return m_kept.sheet; }
    void setSheet(StyleSheetObject* sheet) { m_kept.sheet = sheet; }
    const TextFormatRecord* findStyle(const char* name) override;

private:
    struct Kept {
        StyleSheetObject* sheet = nullptr;
    } m_kept;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

} // namespace tvmplus
