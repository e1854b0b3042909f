// game/core/quillane/api/utils/StringUtilityFields.cpp: the text-field
// fitting of the studio's string helpers: a field's size reset, and a
// single-line field's font shrunk until its text fits its width. Both log a
// failure and return normally, leaving the field as far as they got.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/StringUtility.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/classic/natives/TextFieldObject.h"

#include <string_view>

namespace tvmplus {

namespace studiofields {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

constexpr double kKeepY = -2147483648.0;

using game::numberOf;

// A script error is logged after the prefix; an uncatchable one goes on.
template <class Body> void logging(Toplevel* t, const char* prefix, Body body)
{
    try {
        body();
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        const Atom message = game::objectOf(e.atom()) ? get(t, e.atom(), "message") : e.atom();
        game::logError(t, game::join(t, { textAtom(t, prefix), message }));
    }
}

Atom wholeFormat(Toplevel* t, Atom field)
{
    return call(t, field, "getTextFormat", { number(t, -1), number(t, -1) });
}

} // namespace studiofields

void StringUtility_resetTextSize(
    ClassClosure* self, TextFieldObject* p_field, double p_size, double p_y, MethodEnv*)
{
    using studiofields::wholeFormat;
    Toplevel* t = self->toplevel();
    const Atom field = p_field ? p_field->toAtom() : kNullAtom;
    studiofields::logging(t, "Error resetting text size: ", [&] {
        const Atom format = wholeFormat(t, field);
        game::set(t, format, "size", game::number(t, p_size));
        game::call(t, field, "setTextFormat", { format, game::number(t, -1), game::number(t, -1) });
        game::set(t, field, "defaultTextFormat", format);
        game::set(t, field, "text", game::get(t, field, "text"));
        if (p_y != studiofields::kKeepY)
            game::set(t, field, "y", game::number(t, p_y));
    });
}

// One point smaller a pass until the text and 4 units of padding fit; the
// last pass may reach exactly the smallest size.
void StringUtility_resizeTextToFit(ClassClosure* self, TextFieldObject* p_field, String* p_text,
    double p_minSize, String* p_align, MethodEnv*)
{
    using studiofields::numberOf;
    Toplevel* t = self->toplevel();
    const Atom field = p_field ? p_field->toAtom() : kNullAtom;
    const Atom text = p_text ? p_text->toAtom() : kNullAtom;
    studiofields::logging(t, "Error resizing text: ", [&] {
        bool stopped = false;
        game::set(t, field, "text", text);
        const double startHeight = numberOf(t, field, "textHeight");
        constexpr double kPadding = 4;
        while (numberOf(t, field, "textWidth") + kPadding > numberOf(t, field, "width") && !stopped) {
            const Atom format = studiofields::wholeFormat(t, field);
            const double size = numberOf(t, format, "size") - 1;
            game::set(t, format, "size", game::number(t, size));
            game::set(t, field, "defaultTextFormat", format);
            game::set(t, field, "text", text);
            if (size <= p_minSize)
                stopped = true;
        }
        const double shift = startHeight - numberOf(t, field, "textHeight");
        const Atom align = p_align ? p_align->toAtom() : kNullAtom;
        TvmCore* core = t->core();
        if (core->equals(align, game::textAtom(t, "center")) == kTrueAtom)
            game::set(t, field, "y", game::number(t, numberOf(t, field, "y") + shift * 0.5));
        else if (!atomIsNullOrUndefined(align) && core->equals(align, game::textAtom(t, "none")) != kTrueAtom)
            game::logError(
                t, game::join(t, { game::textAtom(t, "Text not set up for this alignment: "), align }));
    });
}

} // namespace tvmplus
