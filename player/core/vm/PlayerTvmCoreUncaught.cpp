// player/core/vm/PlayerTvmCoreUncaught.cpp: the report of a script error
// that escaped work the player started on its own.
#include "player/core/vm/PlayerTvmCore.h"

#include "gen/platform/NativeApplication.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr int32_t kScriptTimeoutErrorClass = 1; // platform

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
    if (m_terminated && toplevel && isInstanceOf(toplevel->platformClass(kScriptTimeoutErrorClass), thrown))
        return;
    if (exception && toplevel && origin && hasUncaughtErrorListeners() && m_uncaughtDispatch) {
        bool prevented = false;
        swallowErrors(this, [&] {
            prevented = m_uncaughtDispatch(m_uncaughtDispatchContext, toplevel, thrown, origin, movie);
        });
        if (prevented)
            return;
    }
    if (toplevel && isInstanceOf(toplevel->builtinClass(kClassVerifyError), thrown)) {
        m_verifyFailed = true;
        const bool keepRunning = m_applicationObject
            && platformlib::NativeApplicationSlotsAccess<>(m_applicationObject).keepRunningAfterVerifyError();
        if (!keepRunning)
            m_player->setAbortFlag(true);
    }
    swallowErrors(this, [&] {
        if (exception && exception->hasFlag(Exception::kDebuggerNotified) && debugger())
            return;
        TextWriter& out = console();
        out.writeString(atomToString(thrown)).writeChar('\n');
        if (debugger() && exception && exception->stackTrace())
            out.writeString(StackTrace::format(exception->stackTrace(), this)).writeChar('\n');
    });
}

void PlayerTvmCore::reportUnhandledText(String* text)
{
    console().writeString(text).writeChar('\n');
}

} // namespace tvmplus
