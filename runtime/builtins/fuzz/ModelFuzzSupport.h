// runtime/builtins/fuzz/ModelFuzzSupport.h
//
// What the fuzz targets that compare a builtin with a model share: the
// input read as a stream of argument bytes, the report of a difference, and
// a run of work that answers the id of the script error it raised, and the
// run of one input as a list of steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus::model_fuzz {

// Bytes read in order; past the end every byte reads 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    uint64_t u64() { return uint64_t(u32()) << 32 | u32(); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A difference between the builtin and its model: said, then the run ends
// as a crash the fuzzer keeps.
[[noreturn]] inline void fault(const char* target, const char* what, long a = 0, long b = 0)
{
    std::fprintf(stderr, "%s: %s (%ld, %ld)\n", target, what, a, b);
    std::abort();
}

// Runs work; the error id of the script error it raised (-1 for a thrown
// value that is no error), or 0.
template <class Work> int32_t errorIdOf(TvmCore* core, Work&& work)
{
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        work();
        frame.endTry();
        return 0;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        const Atom thrown = e.atom();
        auto* error = atomIsObject(thrown) && !atomIsNull(thrown)
            ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown))
            : nullptr;
        return error ? error->errorID() : -1;
    }
}

// One input: a Run made over the booted library and the input, whose
// step() reads and checks one operation, until the input ends (inputs of
// more than 4 KiB are skipped, at most maxSteps steps run).
template <class Run, class Input> int runSteps(const uint8_t* data, size_t size, uint32_t maxSteps = 128)
{
    static library_host::LibraryHost host;
    if (size > 4096)
        return 0;
    {
        Input in(data, size);
        Run run(host, in);
        for (uint32_t steps = 0; !in.done() && steps < maxSteps; ++steps)
            run.step();
    }
    // Nothing of this input is needed any more: a full collection now
    // starts the next one on the same heap and the same allocation budget,
    // so where its collections fall depends on it alone.
    host.core()->gc()->collect(false, true);
    return 0;
}

} // namespace tvmplus::model_fuzz
