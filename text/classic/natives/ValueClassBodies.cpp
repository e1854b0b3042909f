// text/classic/natives/ValueClassBodies.cpp: the constructors of the plain
// value classes of the text family (line metrics, text runs, extents, the
// renderer's table entries, composition ranges and the HTML-page records).
// Each stores its arguments into its slots, in declaration order.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/platform/CSMSettings.h"
#include "gen/platform/CompositionAttributeRange.h"
#include "gen/platform/HTMLHistoryItem.h"
#include "gen/platform/HTMLWindowCreateOptions.h"
#include "gen/platform/TextExtent.h"
#include "gen/platform/TextLineMetrics.h"
#include "gen/platform/TextRun.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <limits>

namespace tvmplus {

namespace {

// Each constructor here wraps the new object in its class's generated slots accessor and writes
// the fields through the accessor's setters. The bodies share no state beyond this constant and do
// not call one another. CSMSettings alone runs its super constructor; the other bodies open a
// method frame on env instead. HTMLWindowCreateOptions takes no script arguments and fills its
// fields with defaults, using NaN for numbers nobody has given yet.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// All six values are doubles, so the compiler cannot catch a swapped pair; the parameter order
// alone ties each argument to its field.
void TextLineMetrics_construct(ScriptObject* self, double p_x, double p_width, double p_height,
    double p_ascent, double p_descent, double p_leading, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::TextLineMetricsSlotsAccess<> fields(self);
    fields.setX(p_x);
    fields.setWidth(p_width);
    fields.setHeight(p_height);
    fields.setAscent(p_ascent);
    fields.setDescent(p_descent);
    fields.setLeading(p_leading);
}

// This body does not compare the indices: a run made with 5 and 2 passes 5 and 2 on to the
// setters.
void TextRun_construct(ScriptObject* self, int32_t p_beginIndex, int32_t p_endIndex,
    TextFormatObject* p_textFormat, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::TextRunSlotsAccess<> fields(self);
    fields.setBeginIndex(p_beginIndex);
    fields.setEndIndex(p_endIndex);
    fields.setTextFormat(p_textFormat);
}

void TextExtent_construct(ScriptObject* self, double p_width, double p_height, double p_textFieldWidth,
    double p_textFieldHeight, double p_ascent, double p_descent, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::TextExtentSlotsAccess<> fields(self);
    fields.setWidth(p_width);
    // The text field's size comes between height and ascent here, whereas in TextLineMetrics
    // ascent follows height directly. Arguments cannot be carried over by position from one class
    // to the other.
    fields.setHeight(p_height);
    fields.setTextFieldWidth(p_textFieldWidth);
    fields.setTextFieldHeight(p_textFieldHeight);
    fields.setAscent(p_ascent);
    fields.setDescent(p_descent);
}

// All three arguments are required: a call with fewer fails in the VM's
// argument check before this runs.
void CSMSettings_construct(
    ScriptObject* self, double p_fontSize, double p_insideCutoff, double p_outsideCutoff, MethodEnv* env)
{
    platformlib::CSMSettingsSlotsAccess<> fields(self);
    // NaN goes in before the super constructor runs, so anything that reads the fields during that
    // call finds NaN rather than the arguments.
    fields.setFontSize(kNaN);
    fields.setInsideCutoff(kNaN);
    fields.setOutsideCutoff(kNaN);
    // The super constructor gets the receiver and no arguments. The real values are written only
    // after it returns, so they replace the NaNs last.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    fields.setFontSize(p_fontSize);
    fields.setInsideCutoff(p_insideCutoff);
    fields.setOutsideCutoff(p_outsideCutoff);
}

void CompositionAttributeRange_construct(ScriptObject* self, int32_t p_relativeStart, int32_t p_relativeEnd,
    bool p_selected, bool p_converted, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::CompositionAttributeRangeSlotsAccess<> fields(self);
    fields.setRelativeStart(p_relativeStart);
    fields.setRelativeEnd(p_relativeEnd);
    fields.setSelected(p_selected);
    fields.setConverted(p_converted);
}

void HTMLHistoryItem_construct(
    ScriptObject* self, String* p_url, String* p_originalUrl, bool p_isPost, String* p_title, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::HTMLHistoryItemSlotsAccess<> fields(self);
    // These slot setters end in an underscore, unlike the property names script reads, such as
    // originalUrl and isPost.
    fields.setUrl_(p_url);
    fields.setOriginalUrl_(p_originalUrl);
    fields.setIsPost_(p_isPost);
    fields.setTitle_(p_title);
}

void HTMLWindowCreateOptions_construct(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::HTMLWindowCreateOptionsSlotsAccess<> fields(self);
    // NaN is unequal even to itself, so a reader has to test these four with isnan; a comparison
    // with == never matches.
    fields.setX(kNaN);
    fields.setY(kNaN);
    fields.setWidth(kNaN);
    fields.setHeight(kNaN);
    fields.setMenuBarVisible(false);
    fields.setStatusBarVisible(false);
    fields.setToolBarVisible(false);
    fields.setLocationBarVisible(false);
    // Scroll bars are the one flag that starts true; the other six start false.
    fields.setScrollBarsVisible(true);
    fields.setResizable(false);
    fields.setFullscreen(false);
}

} // namespace tvmplus
