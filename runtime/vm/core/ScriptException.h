// runtime/vm/core/ScriptException.h
//
// ScriptException: the C++ exception that carries a script throw from
// TvmCore::throwException to the handler that takes it. A body's "catch any
// error" catches this type and nothing else (never catch (...)), and lets an
// uncatchable one pass:
//
//     try { ... } catch (const ScriptException& e) {
//         if (e.isUncatchable())
//             throw;
//         handle(e.atom());
//     }
//
// It is not a std::exception on purpose: C++ code that catches those must not
// swallow script errors.
//
// The record it points at lives on the collected heap, and C++ exception
// objects are not scanned. While it unwinds, the record is kept alive by the
// core (TvmCore::exceptionInFlight, until the next throw); a handler that
// keeps it past another throw holds it in a local.
#pragma once

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Exception.h"

namespace tvmplus {

class ScriptException {
public:
    explicit ScriptException(Exception* exception)
        : m_exception(exception)
    {
    }

    Exception* exception() const { return m_exception; }
    Atom atom() const { return m_exception->atom(); }
    bool isUncatchable() const { return m_exception->isUncatchable(); }

private:
    Exception* m_exception;
};

} // namespace tvmplus
