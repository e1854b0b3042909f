// text/engine/natives/TextBlockBodies.cpp: the script halves of TextBlock:
// its constructor, the accessors that copy justifiers and tab stops in and
// out (so the block's own can only change through its setters), and the
// checks of the two line-making methods before the native one runs.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/TabStop.h"
#include "gen/platform/TextBlock.h"
#include "gen/platform/TextJustifier.h"
#include "gen/platform/TextLine.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "text/engine/natives/TabStopObject.h"
#include "text/engine/natives/TextBlockObject.h"
#include "text/engine/natives/TextEngineNames.h"
#include "text/engine/natives/TextJustifierObjects.h"
#include "text/engine/natives/TextLineMirrorRegionObject.h"
#include "text/engine/natives/TextLineObject.h"

#include <cmath>

namespace tvmplus {

namespace {

constexpr double kMaxLineWidth = 1000000;

bool truthy(String* value)
{
    return value && value->length() > 0;
}

// A new Vector.<TabStop> of new stops with the settings of those of
// stops; a null stop is a null reference (TypeError 1009).
ObjectVectorObject* copyTabStops(Toplevel* top, ObjectVectorObject* stops)
{
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    auto* copy
        = static_cast<ObjectVectorObject*>(vectorClass->newTypedVector(platformlib::TabStop_class(top), 0));
    for (uint32_t i = 0; i < stops->getLength(); ++i) {
        const Atom a = stops->getUintProperty(i);
        auto* stop = atomIsObject(a) && !atomIsNull(a)
            ? dynamic_cast<TabStopObject*>(atomPointer<ScriptObject>(a))
            : nullptr;
        if (!stop)
            top->throwTypeError(errors::kError1009);
        Atom argv[4] = { kNullObjectAtom, stop->getAlignment()->toAtom(),
            top->core()->doubleToAtom(stop->getPosition()), stop->getDecimalAlignmentToken()->toAtom() };
        Atom made = platformlib::TabStop_new(top, 3, argv);
        copy->push(&made, 1);
    }
    return copy;
}

TextJustifierObject* cloneOf(Toplevel* top, TextJustifierObject* justifier)
{
    const Atom made = callByDispatchId(top, justifier, platformlib::TextJustifierDispatch::clone);
    return atomIsNull(made) ? nullptr : dynamic_cast<TextJustifierObject*>(atomPointer<ScriptObject>(made));
}

[[noreturn]] void refuse(Toplevel* top, const char* argument)
{
    top->throwArgumentError(kInvalidParameter, top->core()->newStringLatin1(argument));
}

// What both line-making methods ask of the previous line and the width.
void checkLineArguments(Toplevel* top, TextBlockObject* self, TextLineObject* previousLine,
    TextLineObject* textLine, double width, bool forceFit)
{
    if (previousLine
        && (previousLine->validity() != TextLineObject::kValid || previousLine->getTextBlock() != self
            || previousLine == textLine))
        refuse(top, "previousLine");
    // A width that is not a number cannot be laid out.
    if (std::isnan(width) || (width < 0 && !forceFit) || width > kMaxLineWidth)
        refuse(top, "width");
}

} // namespace

void TextBlock_construct(TextBlockObject* self, ContentElementObject* p_content, ScriptObject* p_tabStops,
    TextJustifierObject* p_textJustifier, String* p_lineRotation, String* p_baselineZero, int32_t p_bidiLevel,
    bool p_applyNonLinearFontScaling, FontDescriptionObject* p_baselineFontDescription,
    double p_baselineFontSize, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::TextBlockSlotsAccess<>(self).setUserData(kUndefinedAtom);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    if (p_content)
        self->setContent(p_content);
    if (p_tabStops)
        TextBlock_set_tabStops(self, p_tabStops, env);
    if (p_textJustifier) {
        TextBlock_set_textJustifier(self, p_textJustifier, env);
    } else {
        const Atom english = callByDispatchId(s.toplevel(), platformlib::TextJustifier_class(s.toplevel()),
            platformlib::TextJustifierDispatch::class_getJustifierForLocale, s.atom("en"));
        TextBlock_set_textJustifier(self, atomPointer<TextJustifierObject>(english), env);
    }
    self->setLineRotation(p_lineRotation);
    if (truthy(p_baselineZero))
        self->setBaselineZero(p_baselineZero);
    self->setBidiLevel(p_bidiLevel);
    self->setApplyNonLinearFontScaling(p_applyNonLinearFontScaling);
    // The size goes with a description; alone it is not used.
    if (p_baselineFontDescription) {
        self->setBaselineFontDescription(p_baselineFontDescription);
        self->setBaselineFontSize(p_baselineFontSize);
    }
}

TextJustifierObject* TextBlock_get_textJustifier(TextBlockObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneOf(s.toplevel(), self->getTextJustifier());
}

void TextBlock_set_textJustifier(TextBlockObject* self, TextJustifierObject* p_value, MethodEnv* env)
{
    BodyScope s(env);
    self->setTextJustifier(p_value ? cloneOf(s.toplevel(), p_value) : nullptr);
}

ScriptObject* TextBlock_get_tabStops(TextBlockObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ObjectVectorObject* stops = self->tabStops();
    return stops ? copyTabStops(s.toplevel(), stops) : nullptr;
}

void TextBlock_set_tabStops(TextBlockObject* self, ScriptObject* p_value, MethodEnv* env)
{
    BodyScope s(env);
    auto* stops = dynamic_cast<ObjectVectorObject*>(p_value);
    self->setTabStops(stops ? copyTabStops(s.toplevel(), stops) : nullptr);
}

TextLineObject* TextBlock_createTextLine(TextBlockObject* self, TextLineObject* p_previousLine,
    double p_width, double p_lineStartOffset, bool p_forceFit, MethodEnv* env)
{
    BodyScope s(env);
    if (!self->getContent())
        return nullptr;
    checkLineArguments(s.toplevel(), self, p_previousLine, nullptr, p_width, p_forceFit);
    if (p_width == 0 && !p_forceFit)
        return nullptr;
    return self->DoCreateTextLine(p_previousLine, p_width, p_lineStartOffset, p_forceFit, nullptr);
}

TextLineObject* TextBlock_recreateTextLine(TextBlockObject* self, TextLineObject* p_textLine,
    TextLineObject* p_previousLine, double p_width, double p_lineStartOffset, bool p_forceFit, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_textLine)
        refuse(s.toplevel(), "textLine");
    checkLineArguments(s.toplevel(), self, p_previousLine, p_textLine, p_width, p_forceFit);
    platformlib::TextLineSlotsAccess<>(p_textLine).setUserData(kNullObjectAtom);
    return self->DoCreateTextLine(p_previousLine, p_width, p_lineStartOffset, p_forceFit, p_textLine);
}

} // namespace tvmplus

namespace tvmplus {

// --- TextLine ------------------------------------------------------------------------------

namespace {

constexpr int32_t kNotALineProperty = 2181;

[[noreturn]] void refuseLineProperty(MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(kNotALineProperty);
}

} // namespace

// The atoms are walked afresh each time: there is nothing to let go of.
void TextLine_flushAtomData(TextLineObject*, MethodEnv*)
{
}

TextLineMirrorRegionObject* TextLine_getMirrorRegion(
    TextLineObject* self, EventDispatcherObject* p_mirror, MethodEnv* env)
{
    BodyScope s(env);
    return self->mirrorRegionFor(p_mirror);
}

void TextLine_set_focusRect(TextLineObject*, Atom, MethodEnv* env)
{
    refuseLineProperty(env);
}

void TextLine_set_tabChildren(TextLineObject*, bool, MethodEnv* env)
{
    refuseLineProperty(env);
}

void TextLine_set_tabEnabled(TextLineObject*, bool, MethodEnv* env)
{
    refuseLineProperty(env);
}

void TextLine_set_tabIndex(TextLineObject*, int32_t, MethodEnv* env)
{
    refuseLineProperty(env);
}

void TextLine_set_contextMenu(TextLineObject*, MenuObject*, MethodEnv* env)
{
    refuseLineProperty(env);
}

} // namespace tvmplus
