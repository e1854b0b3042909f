// player/core/VMBinding.h
//
// What the frame driver and the pause paths ask of the player's VM
// binding. A player without one skips those steps.
//
// The binding's own header, so that only the code that calls into the
// binding or implements it reads it; the player holds it by pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tvmplus {
class ScriptObject;
class TvmCore;
} // namespace tvmplus

namespace telemetry {
class MemoryTelemetrySampler;
class TelemetrySampler;
} // namespace telemetry

struct CharacterDefinition;
class DisplayList;
class ScriptPlayer;
class SObject;
class UrlResolution;

class VMBinding {
public:
    virtual ~VMBinding() = default;
    // The player's VM core, whose running code an entry's guard
    // restores after an out-of-memory abort; null without one.
    virtual tvmplus::TvmCore* vmCore() const { return nullptr; }
    // The telemetry samplers the binding made for the configuration
    // (null: none).
    virtual telemetry::TelemetrySampler* telemetrySampler() const { return nullptr; }
    virtual telemetry::MemoryTelemetrySampler* telemetryMemorySampler() const { return nullptr; }
    // state is "pause", "throttle" or "resume".
    virtual void dispatchThrottleEvent(const char* state, double rate) = 0;
    virtual void dispatchEnterFrame() = 0;
    virtual void executeQueuedActions() = 0;
    // The player is held (true) or the hold ended (false).
    virtual void setHeld(bool held) = 0;
    // "activate" or "deactivate" to the script listeners of that type.
    virtual void dispatchActivate(bool /*active*/) { }
    // Asks the isolate this player runs in to end; true when it is
    // ending. Script code of that isolate then stops with the exit
    // error, which may reach the caller at once.
    virtual bool requestExit() { return false; }
    // url against base as the application runtime resolves it, into
    // out; false when it does not (the player resolves it itself).
    virtual bool resolveUrl(const char* /*url*/, const char* /*base*/, UrlResolution& /*out*/)
    {
        return false;
    }
    // The file the application runtime maps a local URL to, into path;
    // false when it maps none.
    virtual bool mapUrl(const char* /*url*/, std::string& /*path*/) { return false; }
    // The debugger halted the player (pause) or let it go (resume): the
    // script timeout stops counting meanwhile.
    virtual void pauseTimeout() { }
    virtual void resumeTimeout() { }
    // The stage object learns of a new stage size.
    virtual void announceStageResize() { }
    // The "render" event of a display list, before its frame is painted.
    virtual void dispatchRenderEvent(DisplayList* /*list*/) { }
    // The stage's deferred availability notices of the network step.
    virtual void dispatchPendingStageNotices() { }
    // A view installed a display context: the stage tells its
    // stage-video availability (unless the context was made for stage
    // video) and its vsync availability.
    virtual void announceDisplayContext(bool /*forStageVideo*/) { }
    // While an uncaught error is being reported.
    virtual bool reportingUncaughtError() const { return false; }
    // Runs work in an exception frame; a script error it throws goes no
    // further and, with report, is reported as uncaught.
    virtual void runReportingErrors(const std::function<void()>& work, bool /*report*/) { work(); }
    // The timeline's ShowFrame: node waits for its script object (always
    // queued) or for its frame scripts.
    virtual void enqueueConstruct(SObject* /*node*/) { }
    virtual void enqueueFrameScripts(SObject* /*node*/) { }
    // Whether node's script object has frame scripts to run.
    virtual bool hasFrameScripts(SObject* /*node*/) { return false; }
    // A removed subtree that is destroyed: its nodes leave the
    // construction and frame-script queues.
    virtual void forgetQueuedNodes(SObject* /*subtree*/) { }
    // A timeline's bytecode work at ShowFrame, in this order: each
    // block (its bytes live in the movie's data, which outlives the
    // registration), then each symbol class, then, when every binding
    // held, the initialisers of the blocks registered with runInitNow.
    // Errors are reported as uncaught errors of the movie, never thrown.
    virtual void registerBlock(
        const uint8_t* /*bytes*/, size_t /*length*/, ScriptPlayer* /*movie*/, bool /*runInitNow*/)
    {
    }
    // character null: the movie's document class. Answers whether it bound.
    virtual bool bindSymbolClass(
        ScriptPlayer* /*movie*/, CharacterDefinition* /*character*/, const char* /*className*/)
    {
        return true;
    }
    virtual void runPendingScriptInits() { }
    // The character bound to the class of that name in movie's domain,
    // or to one of its bases; null when there is none (a lookup error
    // is reported as an uncaught error of the movie).
    virtual CharacterDefinition* findCharacterForClass(ScriptPlayer* /*movie*/, const char* /*className*/)
    {
        return nullptr;
    }
    // The font character bound to the class of the Font that script
    // registered under fullName ("name style") in the toplevel of
    // movie's code, or to one of its bases; null when none is.
    virtual CharacterDefinition* findRegisteredFont(
        ScriptPlayer* /*movie*/, const std::string& /*fullName*/, bool /*compactOutline*/)
    {
        return nullptr;
    }
    // A placement's metadata bytes decoded in movie's domain: the object
    // for the placed node, or null (no object, or an error, reported).
    virtual tvmplus::ScriptObject* decodePlaceObjectMetadata(
        ScriptPlayer* /*movie*/, const uint8_t* /*bytes*/, size_t /*length*/)
    {
        return nullptr;
    }
};
