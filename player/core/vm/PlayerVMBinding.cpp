// player/core/vm/PlayerVMBinding.cpp
#include "player/core/vm/PlayerVMBinding.h"

#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/StageHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/MemoryListenerReports.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StackCapture.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/WorkerIsolate.h"
#include "tools/debug/PlayerTelemetryPart.h"
#include "tools/telemetry/MemoryTelemetrySampler.h"
#include "tools/telemetry/PlayerTelemetry.h"

#include <algorithm>
#include <cstring>

namespace tvmplus {

PlayerVMBinding::PlayerVMBinding(PlayerTvmCore* core)
    : m_core(core)
{
    createTelemetrySamplers();
}

PlayerVMBinding::PlayerVMBinding(std::unique_ptr<PlayerTvmCore> core)
    : m_core(core.get())
    , m_owned(std::move(core))
{
    createTelemetrySamplers();
}

PlayerVMBinding::~PlayerVMBinding()
{
    m_samplers.reset();
    while (!m_attached.empty())
        m_attached.pop_back();
    m_owned.reset();
}

TvmCore* PlayerVMBinding::vmCore() const
{
    return m_core;
}

void PlayerVMBinding::dispatchThrottleEvent(const char* state, double rate)
{
    // Interned, so the core tells the states apart by identity.
    m_core->dispatchThrottleEvent(m_core->internStringLatin1(state), rate);
}

void PlayerVMBinding::dispatchEnterFrame()
{
    m_core->dispatchEnterFrameToDisplayLists();
}

void PlayerVMBinding::announceStageResize()
{
    CorePlayer* player = m_core->player();
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    if (m_core->stage() && list)
        m_core->dispatchResize(m_core->stage(), &list->events());
}

void PlayerVMBinding::dispatchRenderEvent(DisplayList* list)
{
    if (list)
        m_core->dispatchRenderEvent(&list->events());
}

void PlayerVMBinding::dispatchPendingStageNotices()
{
    const StageHooks* hooks = registeredStageHooks();
    if (hooks && m_core->stage())
        hooks->dispatchPendingNotices(m_core->stage());
}

void PlayerVMBinding::announceDisplayContext(bool forStageVideo)
{
    const StageHooks* hooks = registeredStageHooks();
    if (hooks && hooks->announceDisplayContext && m_core->stage())
        hooks->announceDisplayContext(m_core->stage(), forStageVideo);
}

void PlayerVMBinding::executeQueuedActions()
{
    m_core->executeQueuedActions();
}

void PlayerVMBinding::dispatchActivate(bool active)
{
    m_core->dispatchActivateEvent(active);
}

bool PlayerVMBinding::requestExit()
{
    WorkerIsolate* isolate = WorkerIsolate::of(m_core);
    Aggregate* aggregate = m_core->aggregate();
    if (!isolate || !aggregate)
        return false;
    // Named by level 0's code: the request ends this very isolate.
    CorePlayer* player = m_core->player();
    PlayerToplevel* toplevel = player->rootMovie() ? m_core->movieToplevel(player->rootMovie()) : nullptr;
    return aggregate->requestIsolateExit(isolate->id(), toplevel);
}

bool PlayerVMBinding::resolveUrl(const char* url, const char* base, UrlResolution& out)
{
    return m_core->resolveUrl(url, base, out);
}

bool PlayerVMBinding::mapUrl(const char* url, std::string& path)
{
    VexaString mapped;
    if (!m_core->mapUrl(url, mapped))
        return false;
    path = mapped.c_str();
    return true;
}

void PlayerVMBinding::setHeld(bool held)
{
    if (held)
        m_core->pauseTimeout();
    else
        m_core->resumeTimeout();
}

void PlayerVMBinding::pauseTimeout()
{
    m_core->pauseTimeout();
}

void PlayerVMBinding::resumeTimeout()
{
    m_core->resumeTimeout();
}

bool PlayerVMBinding::reportingUncaughtError() const
{
    return m_core->isReportingUncaughtError();
}

void PlayerVMBinding::runReportingErrors(const std::function<void()>& work, bool report)
{
    // Work whose errors are reported ends a debugger's search for a
    // handler: what reaches it is uncaught. Unreported, the errors are
    // dropped here, as a handler would.
    ExceptionFrame frame;
    frame.beginTry(m_core, report ? ExceptionFrame::kEndOfSearch : ExceptionFrame::kCatchEverything);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (report)
            m_core->reportUncaughtError(e.exception(), nullptr);
    }
}

void PlayerVMBinding::enqueueConstruct(SObject* node)
{
    m_core->queueConstructionAlways(node);
}

void PlayerVMBinding::enqueueFrameScripts(SObject* node)
{
    m_core->queueFrameScript(node);
}

bool PlayerVMBinding::hasFrameScripts(SObject* node)
{
    return m_core->hasDueFrameScript(node);
}

void PlayerVMBinding::forgetQueuedNodes(SObject* subtree)
{
    m_core->forgetQueuedNodes(subtree);
}

void PlayerVMBinding::registerBlock(const uint8_t* bytes, size_t length, ScriptPlayer* movie, bool runInitNow)
{
    // A block registered to run now has its entry script initialised by
    // runPendingScriptInits; a lazy one initialises on first use.
    m_core->executeBytecodeBlock(bytes, length, movie, runInitNow);
}

bool PlayerVMBinding::bindSymbolClass(
    ScriptPlayer* movie, CharacterDefinition* character, const char* className)
{
    return m_core->bindSymbolClass(movie, character,
        m_core->internStringUTF8(
            reinterpret_cast<const uint8_t*>(className), int32_t(std::strlen(className))));
}

CharacterDefinition* PlayerVMBinding::findCharacterForClass(ScriptPlayer* movie, const char* className)
{
    PlayerToplevel* toplevel = m_core->getToplevel(movie);
    if (!toplevel || !className)
        return nullptr;
    CharacterDefinition* character = nullptr;
    tvmplus::runReportingErrors(m_core, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(m_core, toplevel->codeContext());
        String* name = m_core->internStringUTF8(
            reinterpret_cast<const uint8_t*>(className), int32_t(std::strlen(className)));
        ClassClosure* type = toplevel->findSymbolClass(name);
        if (type)
            character = toplevel->findCharacterForClass(type->instanceTraits(), -1);
    });
    return character;
}

CharacterDefinition* PlayerVMBinding::findRegisteredFont(
    ScriptPlayer* movie, const std::string& fullName, bool compactOutline)
{
    PlayerToplevel* toplevel = m_core->getToplevel(movie);
    ScriptObject* font = toplevel ? toplevel->registeredFont(compactOutline, fullName) : nullptr;
    if (!font)
        return nullptr;
    CharacterDefinition* character = nullptr;
    tvmplus::runReportingErrors(m_core, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(m_core, toplevel->codeContext());
        character = toplevel->findCharacterForClass(font->traits(), -1);
    });
    return character && character->kind == CharacterDefinition::kFont ? character : nullptr;
}

void PlayerVMBinding::runPendingScriptInits()
{
    m_core->runDeferredInitialisers();
}

ScriptObject* PlayerVMBinding::decodePlaceObjectMetadata(
    ScriptPlayer* movie, const uint8_t* bytes, size_t length)
{
    PlayerToplevel* toplevel = movie ? m_core->movieToplevel(movie) : nullptr;
    return toplevel ? m_core->decodePlaceObjectMetadata(toplevel, bytes, length) : nullptr;
}

// --- Telemetry samplers ----------------------------------------------------------------

// What the telemetry samplers read of the core, and the core's safe point
// that takes their sample. It owns the sampler: a memory sampler when
// allocation traces are configured (it samples stacks too), else a plain
// one for "SamplerEnabled". The memory sampler is the collector's memory
// listener unless another listener came first.
class PlayerSamplerCore final : public telemetry::MemorySamplerCore, public TvmCore::TelemetrySampleTarget {
public:
    PlayerSamplerCore(PlayerTvmCore* core, const telemetry::PlayerTelemetryConfig& config)
        : m_core(core)
    {
        if (config.objectTraces || config.allTraces) {
            auto memory = std::make_unique<telemetry::MemoryTelemetrySampler>(*this, core->gc());
            m_memory = memory.get();
            m_sampler = std::move(memory);
            if (!core->gc()->memoryListener()) {
                core->gc()->setMemoryListener(m_memory);
                VHgc::noteMemoryListener(true);
                m_listening = true;
            }
        } else {
            m_sampler = std::make_unique<telemetry::TelemetrySampler>(*this);
        }
        core->setTelemetrySampler(this);
    }
    ~PlayerSamplerCore() override
    {
        m_sampler->stop();
        if (m_core->telemetrySampler() == this)
            m_core->setTelemetrySampler(nullptr);
        if (m_listening && m_core->gc()->memoryListener() == m_memory) {
            m_core->gc()->setMemoryListener(nullptr);
            VHgc::noteMemoryListener(false);
        }
    }

    telemetry::TelemetrySampler* sampler() const { return m_sampler.get(); }
    telemetry::MemoryTelemetrySampler* memory() const { return m_memory; }

    void takeTelemetrySample() override { m_sampler->sample(); }

    void requestSample() override { m_core->requestSample(); }
    void clearSampleRequest() override { m_core->clearSampleRequest(); }
    bool hasNoScriptFrames() override { return tvmplus::hasNoScriptFrames(m_core); }
    int32_t callStackMethods(const void** methods, int32_t max) override
    {
        // Method records are only named by their addresses here.
        return captureFrames(m_core, reinterpret_cast<MethodInfo**>(const_cast<void**>(methods)), max);
    }
    std::string methodName(const void* method) override
    {
        const String* name = static_cast<const MethodInfo*>(method)->getMethodName();
        return name ? textOf(name) : std::string();
    }
    bool isBackgroundWorker() override { return !m_core->isMainPlayer(); }
    // A script object's type record is its VTable, whose Traits name its
    // class. The text is made off the collector: the sampler asks from
    // the collector's own hooks too.
    std::string typeClassName(uintptr_t typeRecord) override
    {
        const auto* vtable = reinterpret_cast<const VTable*>(typeRecord);
        const Traits* traits = vtable ? vtable->traits() : nullptr;
        return traits ? traits->qualifiedNameText() : std::string();
    }
    const void* currentToplevel() override
    {
        CodeContext* context = m_core->currentCodeContext();
        return context ? context->toplevel() : nullptr;
    }
    // Every object the sampler sizes was reported as a new counted one.
    uint32_t objectMemorySize(const void* object) override
    {
        const auto* counted = static_cast<const VHgc::RCObject*>(object);
        uint64_t size = 0;
        if (const auto* script = dynamic_cast<const ScriptObject*>(counted))
            size = script->memorySize();
        else if (const auto* text = dynamic_cast<const String*>(counted))
            size = text->memorySize();
        else
            size = VHgc::GC::size(object);
        return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
    }
    uint32_t blockItemSize(const void* object) override { return uint32_t(VHgc::GC::size(object)); }
    void visitOwnedBuffers(const void* object, telemetry::MemoryTelemetrySampler& sampler) override
    {
        const auto* script = dynamic_cast<const ScriptObject*>(static_cast<const VHgc::RCObject*>(object));
        if (!script)
            return;
        struct Buffers final : OwnedBufferVisitor {
            Buffers(const void* owner, telemetry::MemoryTelemetrySampler& sampler)
                : owner(owner)
                , sampler(sampler)
            {
            }
            void visit(const void* buffer, size_t) override { sampler.recordOwnedBuffer(owner, buffer); }
            const void* owner;
            telemetry::MemoryTelemetrySampler& sampler;
        } buffers(object, sampler);
        script->visitOwnedBuffers(buffers);
    }

private:
    PlayerTvmCore* m_core;
    std::unique_ptr<telemetry::TelemetrySampler> m_sampler;
    telemetry::MemoryTelemetrySampler* m_memory = nullptr;
    bool m_listening = false;
};

void PlayerVMBinding::createTelemetrySamplers()
{
    CorePlayer* player = m_core ? m_core->player() : nullptr;
    telemetry::PlayerTelemetry* metrics = player ? player->telemetry().playerTelemetry() : nullptr;
    if (!metrics)
        return;
    // The binding that replaces the core's first one (PlayerTvmCore::create)
    // takes over its samplers: the core and its collector keep one each.
    if (auto* current = dynamic_cast<PlayerVMBinding*>(player->vmBinding());
        current && current != this && current->m_core == m_core && current->m_samplers) {
        m_samplers = std::move(current->m_samplers);
        return;
    }
    const telemetry::PlayerTelemetryConfig& config = metrics->config();
    if (config.sampler || config.objectTraces || config.allTraces)
        m_samplers = std::make_unique<PlayerSamplerCore>(m_core, config);
}

telemetry::TelemetrySampler* PlayerVMBinding::telemetrySampler() const
{
    return m_samplers ? m_samplers->sampler() : nullptr;
}

telemetry::MemoryTelemetrySampler* PlayerVMBinding::telemetryMemorySampler() const
{
    return m_samplers ? m_samplers->memory() : nullptr;
}

} // namespace tvmplus
