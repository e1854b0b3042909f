// text/classic/natives/StyleSheetObject.cpp: StyleSheet's natives, in
// declaration order, the style lookup of fields and the fields' reference
// object.
#include "text/classic/natives/StyleSheetObject.h"

#include <string>
#include <vector>

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "text/classic/CssText.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFormatObject.h"

namespace tvmplus {

namespace {

// Takes two arguments, a position and the expected type name. It serves both a bad argument to
// set_styles and a stored style that is not a TextFormat.
constexpr int32_t kStyleNotAFormat = 2005;

String* sheetUtf8String(TvmCore* core, const std::string& text)
{
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// Slot 0 of the array is the receiver's place and the count covers only what follows it, so the
// array has one element although the count is 0.
Atom newSheetObject(Toplevel* toplevel)
{
    Atom none[] = { kNullObjectAtom };
    return toplevel->builtinClass(builtinlib::classes::Object)->construct(0, none);
}

// The sheet of node's field, when its reference object is a script one.
StyleSheetObject* sheetOfField(RichEdit* field)
{
    // Null for a node without a field, for a field without a sheet, and for a field whose
    // reference is another kind of StyleSheetImpl.
    auto* ref = field ? dynamic_cast<ScriptStyleSheetRef*>(field->styleSheet) : nullptr;
    return ref ? ref->sheet() : nullptr;
}

// The nodes below node (node included) whose field uses sheet: children
// before the node itself, every child subtree in sibling order. Gathering
// runs no script, so the tree cannot change under the walk.
void gatherUsers(SObject* node, StyleSheetObject* sheet, std::vector<SObject*>& out)
{
    // An entry is met twice: first to push its children, then, once they are finished, to test the
    // node itself. The explicit stack keeps deeply nested clips from using up the native stack.
    struct Step {
        SObject* node;
        bool childrenDone;
    };
    std::vector<Step> pending { { node, false } };
    while (!pending.empty()) {
        // This reference points into the vector and is invalid after any push_back, so the flag is
        // set and the children are read before the first push.
        Step& step = pending.back();
        // A display list may hand in a null top node.
        if (!step.node) {
            pending.pop_back();
            continue;
        }
        if (!step.childrenDone) {
            step.childrenDone = true;
            std::vector<SObject*> children;
            for (SObject* child = step.node->firstChild(); child; child = child->nextSibling())
                children.push_back(child);
            // Pushed in reverse so that the first child ends on top. For a node P with children A
            // and B the stack holds P, B, A, and the nodes are tested in the order A, B, P.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back({ *it, false });
            continue;
        }
        SObject* done = step.node;
        pending.pop_back();
        // The sheet passed in must not be null, or every node without a scripted sheet would
        // match.
        if (sheetOfField(done->editText()) == sheet)
            out.push_back(done);
    }
}

} // namespace

StyleSheetObject::StyleSheetObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

// The field holds a counted reference, which has to be given back when the sheet dies.
StyleSheetObject::~StyleSheetObject()
{
    releaseFieldOfDying(this, &m_styles);
}

// m_styles is a native field outside the script slots, so it has to be reported to the collector
// here.
bool StyleSheetObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_styles);
    return false;
}

const TextFormatRecord* StyleSheetObject::findStyle(const char* name)
{
    if (!m_styles || !name)
        return nullptr;
    // Callers are native text code, so a script error from the lookup is caught and reported here
    // instead of unwinding through them.
    ExceptionFrame frame;
    frame.beginTry(core(), ExceptionFrame::kNativeReport);
    try {
        std::string lower(name);
        // Only ASCII letters are lowered, and the other bytes of the UTF-8 text pass unchanged:
        // "P.Intro" looks up "p.intro".
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        String* key = core()->internString(sheetUtf8String(core(), lower));
        const Atom value = toplevel()->getPublicProperty(m_styles->toAtom(), key);
        TextFormatObject* format = nullptr;
        // A missing or null style is an ordinary result and raises nothing. Any other value that
        // is not a TextFormat raises the argument error, which the catch below turns into a report
        // and a null result.
        if (!atomIsNullOrUndefined(value)) {
            format = atomIsObject(value) ? dynamic_cast<TextFormatObject*>(atomPointer<ScriptObject>(value))
                                         : nullptr;
            if (!format)
                toplevel()->throwArgumentError(kStyleNotAFormat, core()->internStringLatin1("0"),
                    core()->internStringLatin1("TextFormat"));
        }
        // The frame must be closed before returning. The result points at the record the format
        // hands out, not at a copy, so it must not be kept beyond the life of that format.
        frame.endTry();
        return format ? &format->record() : nullptr;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        // Uncatchable exceptions have to go on unwinding, so they are neither reported nor turned
        // into null.
        if (e.isUncatchable())
            throw;
        if (PlayerTvmCore* player = static_cast<PlayerToplevel*>(toplevel())->playerCore())
            player->reportUncaughtError(e.exception(), this);
        return nullptr;
    }
}

Atom StyleSheetObject::get_styles()
{
    return m_styles ? m_styles->toAtom() : kNullObjectAtom;
}

void StyleSheetObject::set_styles(Atom styles)
{
    // Refusing null and primitives here means that m_styles, once set, does not become null again.
    if (!atomIsObject(styles) || atomIsNull(styles))
        toplevel()->throwArgumentError(
            kStyleNotAFormat, core()->internStringLatin1("0"), core()->internStringLatin1("Object"));
    // Goes through the helper so that the reference count of the old object and the new one stay
    // right.
    storeCountedField(gc(), this, &m_styles, atomPointer<ScriptObject>(styles));
}

void StyleSheetObject::_update()
{
    PlayerTvmCore* core = static_cast<PlayerToplevel*>(toplevel())->playerCore();
    CorePlayer* player = core ? core->player() : nullptr;
    if (!player)
        return;
    std::vector<SObject*> users;
    {
        // The block ends the iterator before any field is restyled, so no iteration over the
        // display lists is open while script may run.
        DisplayListIterator lists(player->displayListManager());
        while (DisplayList* list = lists.next())
            gatherUsers(list->top(), this, users);
    }
    if (users.empty())
        return;
    // An import may run script that removes a node; the root keeps every
    // gathered node alive until all are done.
    VHgc::GCRoot keep(gc(), users.data(), users.size() * sizeof(SObject*));
    // The root covers the vector's buffer by address, so the vector must not grow or be reassigned
    // from here on.
    for (SObject* node : users) {
        // Checked again because script run for an earlier node may have removed this field or
        // given it another sheet.
        if (RichEdit* field = node->editText(); field && sheetOfField(field) == this) {
            field->reapplyStyleSheet();
            node->invalidate(1);
        }
    }
}

Atom StyleSheetObject::_parseCSSInternal(String* text)
{
    if (!text)
        return kNullObjectAtom;
    const StringUtf8Copy utf8(text);
    std::vector<csstext::Style> styles;
    // Parsing is all or nothing for the caller: a failure gives null and no partial result.
    if (!csstext::parseCss(utf8.c_str(), size_t(utf8.length()), &styles))
        return kNullObjectAtom;
    Toplevel* top = toplevel();
    const Atom result = newSheetObject(top);
    // Builds selector -> { property -> text }. The values are all strings, which is why transform
    // converts them itself. Should a selector occur twice in the list, the later object replaces
    // the earlier one and is not merged with it.
    for (const csstext::Style& style : styles) {
        const Atom object = newSheetObject(top);
        for (const auto& [name, value] : style.properties)
            top->setPublicProperty(object, core()->internString(sheetUtf8String(core(), name)),
                sheetUtf8String(core(), value)->toAtom());
        top->setPublicProperty(result, core()->internString(sheetUtf8String(core(), style.selector)), object);
    }
    return result;
}

String* StyleSheetObject::_parseCSSFontFamily(String* fontFamily)
{
    return parseFontFamilyText(core(), fontFamily);
}

uint32_t StyleSheetObject::_parseColor(String* color)
{
    return parseColorText(color);
}

String* StyleSheetObject::parseFontFamilyText(TvmCore* core, String* fontFamily)
{
    if (!fontFamily)
        return nullptr;
    const StringUtf8Copy utf8(fontFamily);
    std::string out;
    // Text that cannot be parsed gives null, the same as a null argument.
    if (!csstext::parseFontFamily(utf8.c_str(), size_t(utf8.length()), &out))
        return nullptr;
    return sheetUtf8String(core, out);
}

uint32_t StyleSheetObject::parseColorText(String* color)
{
    if (!color)
        return 0;
    const StringUtf8Copy utf8(color);
    return csstext::parseColor(utf8.c_str(), size_t(utf8.length()));
}

// The root scans m_kept in place, so setSheet needs no further registration. m_kept is declared
// before m_root and therefore outlives it during destruction.
ScriptStyleSheetRef::ScriptStyleSheetRef(VHgc::GC* gc)
    : m_root(std::make_unique<VHgc::GCRoot>(gc, &m_kept, sizeof m_kept))
{
}

// Defined here because the header only forward-declares GCRoot, and unique_ptr needs the complete
// type to delete it.
ScriptStyleSheetRef::~ScriptStyleSheetRef() = default;

const TextFormatRecord* ScriptStyleSheetRef::findStyle(const char* name)
{
    return m_kept.sheet ? m_kept.sheet->findStyle(name) : nullptr;
}

} // namespace tvmplus
