// runtime/vm/core/Telemetry.h
//
// Telemetry: the host's telemetry object as the core sees it (the player's
// telemetry session implements it). While it is active the core sends it
// reports such as ".tx.exception" for every thrown value; a session that
// stops on the way is no longer sent to.
#pragma once

namespace tvmplus {

class String;

class Telemetry {
public:
    virtual bool isActive() const = 0;
    // One report: its metric name and its text.
    virtual void send(const char* metric, String* text) = 0;

protected:
    ~Telemetry() = default;
};

} // namespace tvmplus
