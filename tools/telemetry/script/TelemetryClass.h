// tools/telemetry/script/TelemetryClass.h
//
// TelemetryClass: the class object of vexa.profiler.Telemetry (static
// members only), through which script code reads the stream's clock, asks
// whether a host is connected, sends metrics and spans of its own, and
// answers commands the host sends by name. Metrics and commands work only
// once the root movie turned detailed metrics on: before, sends do nothing
// and commands are refused. Names beginning with "." are the runtime's own
// and raise ArgumentError 2004.
#pragma once

#include "gen/platform/Telemetry.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class FunctionObject;
class String;

class TelemetryClass final : public ClassClosure {
public:
    explicit TelemetryClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives (declaration order) ----------------------------------------------
    double getSpanMarker();
    bool getConnected();
    void sendMetric(String* metric, Atom value);
    void sendSpanMetric(String* metric, double startSpanMarker, Atom value);
    bool registerCommandHandler(String* commandName, FunctionObject* handler);
    bool unregisterCommandHandler(String* commandName);
};

} // namespace tvmplus
