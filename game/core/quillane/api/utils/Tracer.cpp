// game/core/quillane/api/utils/Tracer.cpp: the studio's logger. Static
// methods per level; a line passes when its level is at most Tracer.level,
// and is the prefix (time code, prefix function) followed by the
// arguments' text, joined as a script array joins them.
#include "gen/game/Tracer.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/TraceSink.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>

namespace tvmplus {

using gamelib::TracerClassSlotsAccess;
using gamelib::TracerDispatch;

namespace game {

namespace {

// One sink for the whole process, shared by whatever Tracer classes exist, unlike the level and
// prefix settings, which live in the class's slots.
TraceSink g_sink = nullptr;

// An array's text: the elements' texts joined by ",", undefined and null
// as empty texts.
String* argumentsText(TvmCore* core, const Atom* argv, uint32_t argc)
{
    String* result = core->emptyString();
    String* comma = core->newStringLatin1(",");
    for (uint32_t i = 0; i < argc; ++i) {
        // The separator depends on position alone, so an empty element still keeps its place: 1,
        // null, 2 gives "1,,2".
        if (i)
            result = core->concatStrings(result, comma);
        if (!atomIsNullOrUndefined(argv[i]))
            result = core->concatStrings(result, core->atomToString(argv[i]));
    }
    return result;
}

// Assembles lead, prefix and message in that order and sends the line on. It tests no level; logAt
// and Tracer_msg do that before calling it.
void emit(ClassClosure* self, const char* lead, String* message)
{
    TvmCore* core = self->core();
    // A null env is enough here: getTracePrefix only hands it to getTimeCode, which does not use
    // it.
    String* line
        = core->concatStrings(core->newStringLatin1(lead), tvmplus::Tracer_getTracePrefix(self, nullptr));
    line = core->concatStrings(line, message);
    // The one output point, called as script calls it.
    callByDispatchId(self->toplevel(), self, TracerDispatch::class_traceMessage, line->toAtom());
}

// The shared path of the levelled methods. The threshold is the method's own level constant, read
// from the class slots, and lead is text placed before even the time code.
void logAt(ClassClosure* self, double threshold, const char* lead, const Atom* argv, uint32_t argc)
{
    // The level is tested before any text is made, so a filtered line converts no arguments and
    // never calls the prefix function. Written as a negated >=, the test also drops the line when
    // the threshold is NaN.
    if (!(TracerClassSlotsAccess<>(self).level() >= threshold))
        return;
    emit(self, lead, argumentsText(self->core(), argv, argc));
}

// The fraction is cut off and wider values are kept whole: 7.9 gives "07", 123 gives "123".
std::string twoDigits(double value)
{
    std::string digits = std::to_string(static_cast<long long>(value));
    return value < 10 ? "0" + digits : digits;
}

ClassClosure* tracerClass(Toplevel* toplevel)
{
    return gamelib::Tracer_class(toplevel);
}

} // namespace

// Takes whole seconds out of the milliseconds, then whole minutes out of the seconds. 3725045 ms
// is 3725 s and 45 ms, then 62 min and 5 s: "62:05:045".
std::string timeCodeText(double t)
{
    const double s = std::floor(t / 1000);
    const double ms = t - s * 1000;
    const double m = std::floor(s / 60);
    const double sec = s - m * 60;
    // The cast drops any fraction of a millisecond, and the padding tests below agree with it: 9.9
    // becomes "9" and then "009".
    std::string millis = std::to_string(static_cast<long long>(ms));
    if (ms < 10)
        millis = "00" + millis;
    else if (ms < 100)
        millis = "0" + millis;
    return twoDigits(m) + ":" + twoDigits(sec) + ":" + millis;
}

// Replaces the previous sink; there is no list of them.
void setTraceSink(TraceSink sink)
{
    g_sink = sink;
}
TraceSink traceSink()
{
    return g_sink;
}

// Native code's way into the logger. It dispatches to the class's log method, so the level test
// and prefix apply as for a script call. The message is dereferenced and must not be null.
void logDebug(Toplevel* toplevel, String* message)
{
    ClassClosure* tracer = tracerClass(toplevel);
    callByDispatchId(toplevel, tracer, TracerDispatch::class_log, message->toAtom());
}

void logInfo(Toplevel* toplevel, String* message)
{
    ClassClosure* tracer = tracerClass(toplevel);
    callByDispatchId(toplevel, tracer, TracerDispatch::class_info, message->toAtom());
}

// Dispatches to error, so these lines carry that method's "3:" lead; the message must not be null
// here either.
void logError(Toplevel* toplevel, String* message)
{
    ClassClosure* tracer = tracerClass(toplevel);
    callByDispatchId(toplevel, tracer, TracerDispatch::class_error, message->toAtom());
}

} // namespace game

// public function Tracer()
void Tracer_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// The constant and the current level are both read at each call, so a setLevel takes effect from
// the next line.
void Tracer_debug(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    game::logAt(self, TracerClassSlotsAccess<>(self).DEBUG_LEVEL(), "", argv, argc);
}

// The array of its arguments, as debug's one argument, makes the same text.
void Tracer_log(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    Tracer_debug(self, argv, argc, env);
}

void Tracer_info(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    game::logAt(self, TracerClassSlotsAccess<>(self).INFO_LEVEL(), "", argv, argc);
}

void Tracer_warn(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    game::logAt(self, TracerClassSlotsAccess<>(self).WARN_LEVEL(), "", argv, argc);
}

// The "3:" lead comes before the prefix, so with time codes on a line reads "3:[00:01:250]
// text".
void Tracer_error(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    game::logAt(self, TracerClassSlotsAccess<>(self).ERROR_LEVEL(), "3:", argv, argc);
}

void Tracer_output(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    game::logAt(self, TracerClassSlotsAccess<>(self).OUTPUT_LEVEL(), "", argv, argc);
}

// The caller supplies the level and one ready string. A null message prints as "null", whereas a
// null argument of the other methods prints as empty text.
void Tracer_msg(ClassClosure* self, String* p_message, double p_level, MethodEnv*)
{
    // The line passes only if the comparison is true, so a NaN level is dropped.
    if (!(p_level <= TracerClassSlotsAccess<>(self).level()))
        return;
    game::emit(self, "", p_message ? p_message : self->core()->newStringLatin1("null"));
}

// The game's output point writes nothing; a host sink may show the line.
void Tracer_traceMessage(ClassClosure* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    // With no sink the arguments are not even converted. With one, each argument is delivered as
    // its own line; emit passes exactly one.
    if (game::TraceSink sink = game::traceSink())
        for (uint32_t i = 0; i < argc; ++i) {
            // The UTF-8 copy lasts for this pass of the loop only, so a sink that keeps the line
            // must copy it out of the view.
            const StringUtf8Copy text(self->core()->atomToString(argv[i]));
            sink(std::string_view(text.c_str(), size_t(text.length())));
        }
}

// Time code first, in brackets with three spaces after it, then the prefix function's text. With
// both switched off the prefix is empty.
String* Tracer_getTracePrefix(ClassClosure* self, MethodEnv* env)
{
    TvmCore* core = self->core();
    TracerClassSlotsAccess<> slots(self);
    String* prefix = core->emptyString();
    if (slots.useTimeCode()) {
        prefix = core->concatStrings(core->newStringLatin1("["), Tracer_getTimeCode(self, env));
        prefix = core->concatStrings(prefix, core->newStringLatin1("]   "));
    }
    // Called afresh for each line that passes, with no arguments and a null receiver. The function
    // must not itself log a line that passes the level, as that would come back here and recurse
    // without end.
    if (FunctionObject* function = slots.prefixFunction())
        prefix = core->concatStrings(prefix, core->atomToString(function->call(kNullAtom, nullptr, 0)));
    return prefix;
}

// minutes:seconds:milliseconds since the runtime started; minutes are not
// wrapped.
String* Tracer_getTimeCode(ClassClosure* self, MethodEnv*)
{
    // getTimer supplies the milliseconds that timeCodeText splits up.
    const std::string code = game::timeCodeText(PackageFunctions::getTimer(self->toplevel()));
    return self->core()->newStringLatin1(code.c_str());
}

// Sets both values together, so a caller changing just the level must also pass the time-code flag
// it wants to keep. A higher level lets more lines through.
void Tracer_setLevel(ClassClosure* self, double p_level, bool p_useTimeCode, MethodEnv*)
{
    TracerClassSlotsAccess<> slots(self);
    slots.setLevel(p_level);
    slots.setUseTimeCode(p_useTimeCode);
}

// Replaces any earlier function; null removes that part of the prefix, since getTracePrefix tests
// for it.
void Tracer_setPrefixFunction(ClassClosure* self, FunctionObject* p_prefixFunction, MethodEnv*)
{
    TracerClassSlotsAccess<>(self).setPrefixFunction(p_prefixFunction);
}

} // namespace tvmplus
