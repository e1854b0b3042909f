// tools/telemetry/script/TelemetryClass.cpp
#include "tools/telemetry/script/TelemetryClass.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include "gen/errors/ErrorIds.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/TimingJitterCalls.h"
#include "tools/telemetry/PlayerTelemetry.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetrySampler.h"
#include "tools/telemetry/TlmReplies.h"
#include "tools/telemetry/TlmRequest.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/script/ScriptValueConversion.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace tvmplus {

namespace {

std::string nameText(String* s)
{
    const StringUtf8Copy copy(s);
    return std::string(copy.c_str(), size_t(copy.length()));
}

// The commands script code registered: each name's handler and the security
// context of the code that registered it, kept alive as roots. Made on the
// first registration and owned by the player's VM binding, so it ends before
// the core; it takes its names out of the stream's table as it goes.
class ScriptTelemetryCommands final : public telemetry::ScriptCommandRunner {
public:
    struct Handler : VHgc::GCRoot {
        Handler(VHgc::GC* gc, FunctionObject* function, SecurityContext* context)
            : VHgc::GCRoot(gc, &refs, sizeof refs)
            , refs { function, context }
        {
            // Counted as well as rooted: the zero-count reaper scans no
            // roots.
            function->incrementRef();
        }
        ~Handler() { refs.function->decrementRef(); }
        struct {
            FunctionObject* function;
            SecurityContext* context;
        } refs;
    };

    explicit ScriptTelemetryCommands(telemetry::PlayerTelemetry& metrics)
        : m_metrics(&metrics)
    {
        metrics.setScriptCommandRunner(this);
    }
    ~ScriptTelemetryCommands()
    {
        if (!m_metrics)
            return;
        for (const auto& entry : m_handlers)
            m_metrics->stream().removeCommandHandler(entry.first.c_str());
        m_metrics->setScriptCommandRunner(nullptr);
    }
    void metricsEnded() override { m_metrics = nullptr; }

    Handler* find(const std::string& name)
    {
        auto it = m_handlers.find(name);
        return it == m_handlers.end() ? nullptr : it->second.get();
    }
    void add(const std::string& name, std::unique_ptr<Handler> handler)
    {
        m_handlers.emplace(name, std::move(handler));
        m_metrics->stream().addCommandHandler(name.c_str(), m_metrics);
    }
    void remove(const std::string& name)
    {
        m_handlers.erase(name);
        m_metrics->stream().removeCommandHandler(name.c_str());
    }

    bool runScriptCommand(TlmCommand& command) override;

private:
    telemetry::PlayerTelemetry* m_metrics;
    std::map<std::string, std::unique_ptr<Handler>> m_handlers;
};

void replyError(TlmCommand& command, int32_t code, const char* message)
{
    if (!command.request.hasId())
        return;
    TlmErrorObject error(code, message);
    auto noResult = [](TlmOutput& out) { out.writeString(nullptr); };
    TlmResponse reply(noResult, &error, command.request.id());
    command.sink.sendResponse(reply);
}

bool ScriptTelemetryCommands::runScriptCommand(TlmCommand& command)
{
    const char* method = command.request.method();
    if (!m_metrics)
        return false;
    if (!m_metrics->detailed()) {
        // Script commands are served only once detailed metrics are on.
        replyError(command, kTlmInvalidMethod, "Invalid method");
        return true;
    }
    Handler* handler = method ? find(method) : nullptr;
    if (!handler)
        return false;
    FunctionObject* function = handler->refs.function;
    Toplevel* toplevel = function->toplevel();
    TvmCore* core = function->core();
    Atom argument = kNullObjectAtom;
    if (TlmValueList* params = command.request.params()) {
        TlmValueBox box;
        box.setValue(9, params);
        argument = fromTelemetryValue(box, toplevel);
    }
    Atom argv[2] = { kUndefinedAtom, argument };
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kCatchEverything);
    try {
        const Atom result = callWithTimingJitter(function, 1, argv);
        frame.endTry();
        if (command.request.hasId()) {
            TlmValueBox value;
            toTelemetryValue(toplevel, PlayerTvmCore::of(core)->player()->currentQMVVersion(), result, value);
            auto writeResult = [&value](TlmOutput& out) { out.writeBox(value); };
            TlmResponse reply(writeResult, nullptr, command.request.id());
            command.sink.sendResponse(reply);
        }
    } catch (const ScriptException& e) {
        frame.beginCatch();
        // A thrown Error answers with its number and message; anything else
        // with the unknown error.
        int32_t code = -1;
        std::string message;
        const Atom thrown = e.atom();
        ScriptObject* object = atomIsObject(thrown) ? atomPointer<ScriptObject>(thrown) : nullptr;
        if (auto* error = dynamic_cast<ErrorObject*>(object)) {
            code = error->errorID();
            if (!atomIsNullOrUndefined(error->message()))
                message = nameText(core->atomToString(error->message()));
        }
        replyError(command, code, message.empty() ? "Unknown error" : message.c_str());
    }
    return true;
}

telemetry::PlayerTelemetry* metricsOf(ClassClosure* self)
{
    CorePlayer* player = PlayerTvmCore::of(self->core())->player();
    return player ? player->telemetry().playerTelemetry() : nullptr;
}

ScriptTelemetryCommands* commandsOf(ClassClosure* self, bool create)
{
    CorePlayer* player = PlayerTvmCore::of(self->core())->player();
    telemetry::PlayerTelemetry* metrics = player ? player->telemetry().playerTelemetry() : nullptr;
    auto* binding = player ? dynamic_cast<PlayerVMBinding*>(player->vmBinding()) : nullptr;
    if (!metrics || !binding)
        return nullptr;
    if (auto* runner = static_cast<ScriptTelemetryCommands*>(metrics->scriptCommandRunner()))
        return runner;
    return create ? binding->attach(std::make_unique<ScriptTelemetryCommands>(*metrics)) : nullptr;
}

// Null, or beginning with ".": the runtime's own names.
bool isReservedName(String* name)
{
    return !name || (name->length() > 0 && name->charCodeAt(0) == '.');
}

// The preconditions of the two sends: a stream that is enabled and
// detailed metrics on. Only then is the name checked.
::Telemetry* sendingStream(ClassClosure* self, String* metric)
{
    telemetry::PlayerTelemetry* metrics = metricsOf(self);
    if (!metrics || !metrics->stream().isEnabled() || !metrics->detailed())
        return nullptr;
    if (isReservedName(metric))
        static_cast<PlayerToplevel*>(self->toplevel())->throwArgumentError(errors::kError2004);
    return &metrics->stream();
}

} // namespace

double TelemetryClass::getSpanMarker()
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    ::Telemetry* stream = player ? player->telemetry().telemetryStream() : nullptr;
    return stream && stream->isEnabled() ? double(stream->now()) : 0;
}

bool TelemetryClass::getConnected()
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    ::Telemetry* stream = player ? player->telemetry().telemetryStream() : nullptr;
    return stream && stream->transport().isConnected();
}

void TelemetryClass::sendMetric(String* metric, Atom value)
{
    ::Telemetry* stream = sendingStream(this, metric);
    if (!stream)
        return;
    stream->writeTime(".tlm.custom.metric.time");
    TlmValueBox box;
    toTelemetryValue(toplevel(), PlayerTvmCore::of(core())->player()->currentQMVVersion(), value, box);
    stream->writeMetricValue(nameText(metric).c_str(), box, true);
}

void TelemetryClass::sendSpanMetric(String* metric, double startSpanMarker, Atom value)
{
    ::Telemetry* stream = sendingStream(this, metric);
    if (!stream)
        return;
    const uint64_t start
        = std::isnan(startSpanMarker) || startSpanMarker <= 0 ? 0 : uint64_t(std::trunc(startSpanMarker));
    const std::string name = nameText(metric);
    if (atomIsNullOrUndefined(value)) {
        stream->writeSpan(name.c_str(), start, false, true);
    } else {
        TlmValueBox box;
        toTelemetryValue(toplevel(), PlayerTvmCore::of(core())->player()->currentQMVVersion(), value, box);
        stream->writeSpanValue(name.c_str(), start, box, false, true);
    }
    if (telemetry::TelemetrySampler* sampler = metricsOf(this)->sampler(); sampler && stream->isEnabled())
        stream->writeValue(".sampler.calldepth", sampler->callDepth());
}

bool TelemetryClass::registerCommandHandler(String* commandName, FunctionObject* handler)
{
    if (!handler || !metricsOf(this))
        return false;
    if (isReservedName(commandName))
        static_cast<PlayerToplevel*>(toplevel())->throwArgumentError(errors::kError2004);
    ScriptTelemetryCommands* commands = commandsOf(this, true);
    if (!commands)
        return false;
    const std::string name = nameText(commandName);
    if (commands->find(name))
        return false;
    auto* caller = static_cast<PlayerToplevel*>(handler->toplevel());
    commands->add(name,
        std::make_unique<ScriptTelemetryCommands::Handler>(
            core()->gc(), handler, caller->currentSecurityContext()));
    return true;
}

bool TelemetryClass::unregisterCommandHandler(String* commandName)
{
    if (!commandName || !metricsOf(this))
        return true;
    ScriptTelemetryCommands* commands = commandsOf(this, false);
    const std::string name = nameText(commandName);
    ScriptTelemetryCommands::Handler* handler = commands ? commands->find(name) : nullptr;
    if (!handler || !handler->refs.context)
        return true;
    // Only code of the registering security domain may take it back.
    SecurityContext* caller = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
    if (!caller || caller->getDomainRecord(0) != handler->refs.context->getDomainRecord(0))
        return false;
    commands->remove(name);
    return true;
}

} // namespace tvmplus
