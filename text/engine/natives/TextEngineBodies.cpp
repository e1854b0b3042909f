// text/engine/natives/TextEngineBodies.cpp: the script halves of the text
// engine's value classes: the constructors, which take every argument
// through its setter in declaration order (so the setters' rules hold for
// them too), the clones, which make a new unlocked object from what the
// getters read, and the choice of a justifier for a locale.
#include "gen/platform/EastAsianJustifier.h"
#include "gen/platform/ElementFormat.h"
#include "gen/platform/FontDescription.h"
#include "gen/platform/FontMetrics.h"
#include "gen/platform/SpaceJustifier.h"
#include "gen/platform/TabStop.h"
#include "gen/platform/TextJustifier.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "text/engine/natives/ElementFormatObject.h"
#include "text/engine/natives/FontDescriptionObject.h"
#include "text/engine/natives/TabStopObject.h"
#include "text/engine/natives/TextEngineNames.h"
#include "text/engine/natives/TextJustifierObjects.h"

namespace tvmplus {

namespace {

// Gives the text engine's script classes their constructors, clones and locale choice. A
// constructor body opens a BodyScope, runs the super constructor and then applies its arguments;
// the justifier kinds hand locale and line justification up to TextJustifier_construct and set
// just their own option. Clones and defaults are made through the generated _new functions, so
// they pass through those same constructors, and whatever a constructor takes no argument for is
// copied afterwards. objectOf casts the resulting atom without a check, so its type argument must
// match the class that was just made.
template <class T> T* objectOf(Atom value)
{
    return static_cast<T*>(atomPointer<ScriptObject>(value));
}

// Chinese, Japanese and Korean are justified the East Asian way (the
// language code exactly, case and all).
bool isEastAsianLocale(String* locale)
{
    // The units are copied out as UTF-16 so that the first two can be compared whatever form the
    // string is stored in. "ja" and "ja-JP" both match, while "JA" does not.
    const StringUtf16Copy units(locale);
    if (units.length() < 2)
        return false;
    const std::u16string language(units.units(), 2);
    return language == u"zh" || language == u"ja" || language == u"ko";
}

} // namespace

// --- FontDescription ---------------------------------------------------------------------

void FontDescription_construct(FontDescriptionObject* self, String* p_fontName, String* p_fontWeight,
    String* p_fontPosture, String* p_fontLookup, String* p_renderingMode, String* p_cffHinting,
    MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // A setter that raises ends the construction at that point, so with two bad arguments the
    // earlier one in this order is the one reported.
    self->setFontName(p_fontName);
    self->setFontWeight(p_fontWeight);
    self->setFontPosture(p_fontPosture);
    self->setFontLookup(p_fontLookup);
    self->setRenderingMode(p_renderingMode);
    self->setCffHinting(p_cffHinting);
}

FontDescriptionObject* FontDescription_clone(FontDescriptionObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Slot 0 is the receiver's place and stays null because the object does not exist yet. The six
    // arguments follow in the constructor's parameter order, and the count passed leaves slot 0
    // out: seven entries, count 6.
    Atom argv[7] = { kNullObjectAtom, s.atom(self->getFontName()), s.atom(self->getFontWeight()),
        s.atom(self->getFontPosture()), s.atom(self->getFontLookup()), s.atom(self->getRenderingMode()),
        s.atom(self->getCffHinting()) };
    return objectOf<FontDescriptionObject>(platformlib::FontDescription_new(s.toplevel(), 6, argv));
}

// --- TabStop -----------------------------------------------------------------------------

void TabStop_construct(TabStopObject* self, String* p_alignment, double p_position,
    String* p_decimalAlignmentToken, MethodEnv* env)
{
    BodyScope s(env);
    // The super constructor runs before the setters, so the base part is set up by the time the
    // first of them can raise.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setAlignment(p_alignment);
    self->setPosition(p_position);
    self->setDecimalAlignmentToken(p_decimalAlignmentToken);
}

// --- FontMetrics -------------------------------------------------------------------------

void FontMetrics_construct(ScriptObject* self, ScriptObject* p_emBox, double p_strikethroughOffset,
    double p_strikethroughThickness, double p_underlineOffset, double p_underlineThickness,
    double p_subscriptOffset, double p_subscriptScale, double p_superscriptOffset, double p_superscriptScale,
    double p_lineGap, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // There is no native object class with setters here, so the values go straight into the
    // instance's slots through the accessor, and this body checks none of them.
    platformlib::FontMetricsSlotsAccess<> fields(self);
    fields.setEmBox(p_emBox);
    fields.setStrikethroughOffset(p_strikethroughOffset);
    fields.setStrikethroughThickness(p_strikethroughThickness);
    fields.setUnderlineOffset(p_underlineOffset);
    fields.setUnderlineThickness(p_underlineThickness);
    fields.setSubscriptOffset(p_subscriptOffset);
    fields.setSubscriptScale(p_subscriptScale);
    fields.setSuperscriptOffset(p_superscriptOffset);
    fields.setSuperscriptScale(p_superscriptScale);
    fields.setLineGap(p_lineGap);
}

// --- ElementFormat -----------------------------------------------------------------------

void ElementFormat_construct(ElementFormatObject* self, FontDescriptionObject* p_fontDescription,
    double p_fontSize, uint32_t p_color, double p_alpha, String* p_textRotation, String* p_dominantBaseline,
    String* p_alignmentBaseline, double p_baselineShift, String* p_kerning, double p_trackingRight,
    double p_trackingLeft, String* p_locale, String* p_breakOpportunity, String* p_digitCase,
    String* p_digitWidth, String* p_ligatureLevel, String* p_typographicCase, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    FontDescriptionObject* description = p_fontDescription;
    // A null description gets a newly made default one, so two formats built without a description
    // do not share an object. Its strings pass through FontDescription_construct like a script's
    // own arguments, so each must be a name that its setter accepts.
    if (!description) {
        Atom argv[7] = { kNullObjectAtom, s.atom("_serif"), s.atom("normal"), s.atom("normal"),
            s.atom("device"), s.atom("cff"), s.atom("horizontalStem") };
        description
            = objectOf<FontDescriptionObject>(platformlib::FontDescription_new(s.toplevel(), 6, argv));
    }
    self->setFontDescription(description);
    self->setFontSize(p_fontSize);
    self->setColor(p_color);
    self->setAlpha(p_alpha);
    self->setTextRotation(p_textRotation);
    self->setDominantBaseline(p_dominantBaseline);
    self->setAlignmentBaseline(p_alignmentBaseline);
    self->setBaselineShift(p_baselineShift);
    self->setKerning(p_kerning);
    self->setTrackingRight(p_trackingRight);
    self->setTrackingLeft(p_trackingLeft);
    self->setLocale(p_locale);
    self->setBreakOpportunity(p_breakOpportunity);
    self->setDigitCase(p_digitCase);
    self->setDigitWidth(p_digitWidth);
    self->setLigatureLevel(p_ligatureLevel);
    self->setTypographicCase(p_typographicCase);
}

// The copy is unlocked whatever the original is, and its description is
// a fresh copy too, which the copy's constructor locks.
ElementFormatObject* ElementFormat_clone(ElementFormatObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Atom description = kNullObjectAtom;
    // A format without a description passes null on, and the constructor then makes its default
    // for the copy. Otherwise the clone is made first, because the argument array below needs its
    // atom.
    if (FontDescriptionObject* own = self->getFontDescription())
        description = callByDispatchId(s.toplevel(), own, platformlib::FontDescriptionDispatch::clone);
    // Seventeen arguments after the receiver slot, in the order of ElementFormat_construct's
    // parameters. Several neighbours have the same type, so two swapped entries would still
    // compile and set the wrong properties.
    Atom argv[18] = { kNullObjectAtom, description, s.atom(self->getFontSize()), s.atom(self->getColor()),
        s.atom(self->getAlpha()), s.atom(self->getTextRotation()), s.atom(self->getDominantBaseline()),
        s.atom(self->getAlignmentBaseline()), s.atom(self->getBaselineShift()), s.atom(self->getKerning()),
        s.atom(self->getTrackingRight()), s.atom(self->getTrackingLeft()), s.atom(self->getLocale()),
        s.atom(self->getBreakOpportunity()), s.atom(self->getDigitCase()), s.atom(self->getDigitWidth()),
        s.atom(self->getLigatureLevel()), s.atom(self->getTypographicCase()) };
    return objectOf<ElementFormatObject>(platformlib::ElementFormat_new(s.toplevel(), 17, argv));
}

// --- TextJustifier -----------------------------------------------------------------------

void TextJustifier_construct(
    TextJustifierObject* self, String* p_locale, String* p_lineJustification, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Only its kinds are made; TextJustifier itself holds no way to justify.
    TextJustifierClass* type = platformlib::TextJustifier_class(s.toplevel());
    // The instance vtable equals the class's own just when the object is exactly a TextJustifier.
    // An object of either kind arrives here through its super call with a different vtable and
    // passes. The test comes before the setters, so a direct construction fails this way even when
    // its arguments are bad too.
    if (self->vtable() == type->ivtable())
        type->throwCantInstantiate();
    self->setLocale(p_locale);
    self->setLineJustification(p_lineJustification);
}

TextJustifierObject* TextJustifier_clone(TextJustifierObject*, MethodEnv*)
{
    // The base has nothing of its own to copy into, as it cannot be instantiated; the two kinds
    // below have clone bodies that return real objects.
    return nullptr;
}

TextJustifierObject* TextJustifier_getJustifierForLocale(
    TextJustifierClass*, String* p_locale, MethodEnv* env)
{
    BodyScope s(env);
    // Null and a string shorter than two characters both raise ArgumentError here. The setter that
    // runs later would raise TypeError for null, so this test decides which error a script sees.
    // It also keeps null away from the locale test below.
    if (!p_locale || p_locale->length() < 2)
        s.toplevel()->throwArgumentError(kInvalidParameter);
    if (isEastAsianLocale(p_locale)) {
        // "ja" gives an EastAsianJustifier with line justification code 1 and style code 0, the
        // codes of these two names in their tables.
        Atom argv[4] = { kNullObjectAtom, p_locale->toAtom(), s.atom("allButLast"), s.atom("pushInKinsoku") };
        return objectOf<TextJustifierObject>(platformlib::EastAsianJustifier_new(s.toplevel(), 3, argv));
    }
    // A locale such as "en" gives a SpaceJustifier that leaves lines unjustified and letters
    // unspaced. Its three spacings are no constructor arguments, so they keep the field defaults
    // 0.5, 1.0 and 1.5.
    Atom argv[4] = { kNullObjectAtom, p_locale->toAtom(), s.atom("unjustified"), kFalseAtom };
    return objectOf<TextJustifierObject>(platformlib::SpaceJustifier_new(s.toplevel(), 3, argv));
}

// --- SpaceJustifier ----------------------------------------------------------------------

void SpaceJustifier_construct(SpaceJustifierObject* self, String* p_locale, String* p_lineJustification,
    bool p_letterSpacing, MethodEnv* env)
{
    BodyScope s(env);
    // For a super call slot 0 holds the object under construction, unlike the null slot given to
    // the _new functions; the count of 2 again leaves it out. The base constructor checks and
    // stores both strings, so they must not be set again here.
    Atom argv[3] = { self->toAtom(), s.atom(p_locale), s.atom(p_lineJustification) };
    callSuperConstructor(env, self->toAtom(), 2, argv);
    self->setLetterSpacing(p_letterSpacing);
}

TextJustifierObject* SpaceJustifier_clone(SpaceJustifierObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[4] = { kNullObjectAtom, s.atom(self->getLocale()), s.atom(self->getLineJustification()),
        s.atom(self->getLetterSpacing()) };
    auto* copy = objectOf<SpaceJustifierObject>(platformlib::SpaceJustifier_new(s.toplevel(), 3, argv));
    // The spacings are copied together because the setters test each value against the copy's
    // present ones. For an original with 2, 3 and 4, setting the minimum to 2 first would raise,
    // as the new copy's optimum is still 1.0.
    copy->cloneSpacing(self);
    return copy;
}

// --- EastAsianJustifier ------------------------------------------------------------------

void EastAsianJustifier_construct(EastAsianJustifierObject* self, String* p_locale,
    String* p_lineJustification, String* p_justificationStyle, MethodEnv* env)
{
    BodyScope s(env);
    // Locale and line justification are the base's to validate, so a bad one of either is reported
    // before a bad justification style.
    Atom argv[3] = { self->toAtom(), s.atom(p_locale), s.atom(p_lineJustification) };
    callSuperConstructor(env, self->toAtom(), 2, argv);
    self->setJustificationStyle(p_justificationStyle);
}

TextJustifierObject* EastAsianJustifier_clone(EastAsianJustifierObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[4] = { kNullObjectAtom, s.atom(self->getLocale()), s.atom(self->getLineJustification()),
        s.atom(self->getJustificationStyle()) };
    auto* copy
        = objectOf<EastAsianJustifierObject>(platformlib::EastAsianJustifier_new(s.toplevel(), 3, argv));
    // The constructor has no argument for this flag, so without this line the copy would fall back
    // to false. The engine's policy is not carried over: the copy makes its own at first use, from
    // the settings it has by then.
    copy->setComposeTrailingIdeographicSpaces(self->getComposeTrailingIdeographicSpaces());
    return copy;
}

} // namespace tvmplus
