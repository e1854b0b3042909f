// player/core/vm/PlayerTvmCoreUncaught.cpp: the report of a script error
// that escaped work the player started on its own.
#include "player/core/vm/PlayerTvmCore.h"

#include "gen/platform/PlatformBlock.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Runs work in an exception frame of its own; what it throws, however
// uncatchable, is dropped: a report never raises.
template <class Work> void swallowErrors(TvmCore* core, Work&& work)
{
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kCatchEverything);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

bool isInstanceOf(ClassClosure* classObject, Atom value)
{
    return classObject && classObject->isInstance(value);
}

} // namespace

void PlayerTvmCore::setUncaughtErrorDispatch(UncaughtErrorDispatch dispatch, void* context)
{
    m_uncaughtDispatch = dispatch;
    m_uncaughtDispatchContext = context;
}

bool PlayerTvmCore::offerUncaughtError(
    PlayerToplevel* toplevel, Atom thrown, ScriptObject* origin, ScriptPlayer* movie)
{
    if (!toplevel || !hasUncaughtErrorListeners() || !m_uncaughtDispatch)
        return false;
    bool prevented = false;
    swallowErrors(this,
        [&] { prevented = m_uncaughtDispatch(m_uncaughtDispatchContext, toplevel, thrown, origin, movie); });
    return prevented;
}

void PlayerTvmCore::reportUncaughtError(Exception* exception, ScriptObject* origin)
{
    PlayerToplevel* toplevel = origin ? static_cast<PlayerToplevel*>(origin->vtable()->toplevel()) : nullptr;
    reportUncaughtErrorForMovie(exception, origin, toplevel, nullptr);
}

void PlayerTvmCore::reportUncaughtErrorIn(
    Exception* exception, ScriptObject* origin, PlayerToplevel* toplevel)
{
    reportUncaughtErrorForMovie(exception, origin, toplevel, nullptr);
}

void PlayerTvmCore::reportUncaughtErrorForMovie(
    Exception* exception, ScriptObject* origin, PlayerToplevel* toplevel, ScriptPlayer* movie)
{
    // Reports do not nest: an error raised while reporting is not reported.
    if (m_reportDepth > 0 || (exception && exception->isUncatchable()))
        return;
    struct Depth {
        int32_t& depth;
        explicit Depth(int32_t& d)
            : depth(++d)
        {
        }
        ~Depth() { --depth; }
    } depth(m_reportDepth);
    const Atom thrown = exception ? exception->atom() : kNullObjectAtom;
    if (m_terminated && toplevel
        && isInstanceOf(toplevel->platformClass(platformlib::classes::ScriptTimeoutError), thrown))
        return;
    if (exception && toplevel && origin && offerUncaughtError(toplevel, thrown, origin, movie))
        return;
    if (toplevel && isInstanceOf(toplevel->builtinClass(kClassVerifyError), thrown)) {
        m_verifyFailed = true;
        const bool keepRunning = m_applicationObject
            && toplevel->getPublicProperty(
                   m_applicationObject->toAtom(), internStringLatin1("keepRunningAfterVerifyError"))
                == kTrueAtom;
        if (!keepRunning)
            m_player->setAbortFlag(true);
    }
    // The text is made inside the frame too: the thrown value's string form
    // may run script code that throws.
    swallowErrors(this, [&] {
        String* value = atomToString(thrown);
        String* trace = debugger() && exception && exception->stackTrace()
            ? StackTrace::format(exception->stackTrace(), this)
            : nullptr;
        if (!(exception && exception->hasFlag(Exception::kDebuggerNotified) && debugger())) {
            TextWriter& out = console();
            out.writeString(value).writeChar('\n');
            if (trace)
                out.writeString(trace).writeChar('\n');
        }
        String* shown = concatStrings(value, newStringLatin1("\n"));
        if (trace)
            shown = concatStrings(concatStrings(shown, trace), newStringLatin1("\n"));
        showToUser(shown);
    });
}

void PlayerTvmCore::reportUnhandledText(String* text)
{
    swallowErrors(this, [&] {
        console().writeString(text).writeChar('\n');
        showToUser(concatStrings(text, newStringLatin1("\n")));
    });
}

void PlayerTvmCore::showToUser(String* text)
{
    if (!debugger() || !text)
        return;
    if (m_player->globals() && m_player->globals()->suppressExceptionDialogs())
        return;
    // Only the player that is its own root shows reports (not a worker's).
    if (m_player->primordialPlayer() != m_player)
        return;
    m_player->showUncaughtErrorText(StringUtf8Copy(text).c_str());
}

} // namespace tvmplus
