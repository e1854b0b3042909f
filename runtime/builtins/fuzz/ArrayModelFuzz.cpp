// runtime/builtins/fuzz/ArrayModelFuzz.cpp
//
// libFuzzer target that runs Array operations on one array and the same
// operations on a plain model (a vector of slots: a hole, undefined or an
// int), and compares the two after every step. The input is a list of
// operations, each an opcode byte and its argument bytes: push, pop,
// shift, unshift, splice, slice, concat, reverse, sort with options and
// with comparators, sortOn, indexOf, lastIndexOf, join, map, length set
// shorter and longer, element stores far enough to make the array sparse,
// and deletes that make holes. Operations go through the functions on
// Array.prototype, as script calls make them.
//
// Where the storage decides whether a hole stays a hole or is read as
// undefined (the dense fast paths keep holes, the other paths move values
// by reading them), the model accepts either, then takes the array's
// answer. A comparator that changes the array while sorting has no
// specified result: the array must only come out consistent (its length
// covers its elements, every element is one the target stored), and the
// model then takes the array's content.
//
// A difference, a crash, a sanitizer report or a hang is a fault; an
// expected error (TypeError 1034 of a numeric sort over undefined) is an
// answer, checked like a result.
//
// Fuzz build (scripts/fuzz.sh): target ArrayModelFuzz.
// Seeds: runtime/builtins/fuzz/ArrayModel/seeds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArraySort.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/fuzz/ModelFuzzSupport.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/builtins/tests/NativeFunction.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace {

using namespace tvmplus;
using array_test::NativeFunction;

// Lengths stay small: every step reads, enumerates and compares the whole
// array, so its cost follows the length. The storage's own bounds sit well
// inside (a list of 32 entries always stays dense, a longer one while a
// quarter of it is used), so stores near kFarIndex still make the array
// sparse.
constexpr uint32_t kMaxLength = 128;
constexpr uint32_t kFarIndex = 100;
// Operations an input runs. A few reach any state a longer list does (a
// far store or a longer length makes a long or sparse array in one step, a
// concat adds up to three lists of up to 56 elements), while the fuzzer's
// bookkeeping after each run grows with the paths a run touches: with 128
// steps a run took three times as long, for no more coverage in a minute.
constexpr uint32_t kMaxSteps = 32;

enum class Kind : uint8_t { Hole, Undefined, Int, HoleOrUndefined };
struct Slot {
    Kind kind = Kind::Hole;
    int32_t value = 0;
    bool absentOrUndefined() const { return kind != Kind::Int; }
};
using Model = std::vector<Slot>;

Slot intSlot(int32_t v)
{
    return { Kind::Int, v };
}

[[noreturn]] void fault(const char* what, long a = 0, long b = 0)
{
    model_fuzz::fault("ArrayModelFuzz", what, a, b);
}

class Input : public model_fuzz::FuzzInput {
public:
    using FuzzInput::FuzzInput;
    // A value slot: mostly small ints, sometimes undefined.
    Slot value()
    {
        const uint8_t b = byte();
        return b >= 0xF0 ? Slot { Kind::Undefined, 0 } : intSlot(int32_t(b % 40) - 8);
    }
    // A signed position around [-len, len].
    int32_t position(uint32_t len)
    {
        const int32_t span = int32_t(len) + 4;
        return int32_t(byte() % (2 * span + 1)) - span;
    }
};

std::string textOfInt(int32_t v)
{
    return std::to_string(v);
}

// Any accepted reading of an operation's holes.
void loosenHoles(Model& m, size_t from = 0)
{
    for (size_t i = from; i < m.size(); ++i) {
        if (m[i].kind == Kind::Hole)
            m[i].kind = Kind::HoleOrUndefined;
    }
}

class Run {
public:
    Run(library_host::LibraryHost& host, Input& in)
        : m_core(host.core())
        , m_toplevel(host.toplevel())
        , m_arrays(arrayClassOf(host.toplevel()))
        , m_in(in)
    {
        m_array = m_arrays->newArray(0);
        m_keep = m_arrays->newArray(0);
    }
    ~Run()
    {
        for (NativeFunction* f : m_functions)
            NativeFunction::bodies().erase(f);
    }

    // One operation; an error it raises unexpectedly is a fault.
    void step()
    {
        if (const int32_t id = attempt([&] { operation(); }))
            fault("an unexpected error", id);
        m_keep->setLength(0);
    }

private:
    void operation();
    // --- Atoms and slots ------------------------------------------------------------

    static Atom atomOf(const Slot& s) { return s.kind == Kind::Int ? intToAtom(s.value) : kUndefinedAtom; }

    Slot slotOf(ScriptObject* o, uint32_t i)
    {
        if (!o->hasUintProperty(i))
            return { Kind::Hole, 0 };
        return valueSlot(o->getUintProperty(i));
    }
    Slot valueSlot(Atom v)
    {
        if (v == kUndefinedAtom)
            return { Kind::Undefined, 0 };
        if (atomIsInt(v))
            return intSlot(int32_t(atomIntValue(v)));
        if (atomIsDouble(v)) {
            const double d = atomDoubleValue(v);
            if (d == std::trunc(d) && std::fabs(d) < 1e9)
                return intSlot(int32_t(d));
        }
        fault("an element the target never stored");
    }
    Model read(ScriptObject* o)
    {
        const uint32_t n = o->getLengthProperty();
        if (n > kMaxLength * 4)
            fault("length out of range", n);
        Model m(n);
        for (uint32_t i = 0; i < n; ++i)
            m[i] = slotOf(o, i);
        return m;
    }
    static bool matches(const Slot& expected, const Slot& actual)
    {
        switch (expected.kind) {
        case Kind::HoleOrUndefined:
            return actual.kind == Kind::Hole || actual.kind == Kind::Undefined;
        case Kind::Int:
            return actual.kind == Kind::Int && actual.value == expected.value;
        default:
            return actual.kind == expected.kind;
        }
    }
    // o against the model: the length, every slot, and no index at or past
    // the length. Returns o's exact content.
    Model check(ScriptObject* o, const Model& expected, const char* what)
    {
        consistent(o);
        Model actual = read(o);
        if (actual.size() != expected.size())
            fault(what, long(actual.size()), long(expected.size()));
        for (size_t i = 0; i < actual.size(); ++i) {
            if (!matches(expected[i], actual[i]))
                fault(what, long(i), long(actual[i].kind));
        }
        return actual;
    }
    // The array's length field, its script length and its enumerated
    // indexes agree.
    void consistent(ScriptObject* o)
    {
        const uint32_t n = o->getLengthProperty();
        const Atom scriptLength = m_toplevel->getPublicProperty(o->toAtom(), name("length"));
        if (m_core->atomToNumber(scriptLength) != double(n))
            fault("script length differs", n);
        uint32_t enumerated = 0;
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i)) {
            const Atom key = o->nextName(i);
            uint32_t index = 0;
            if (atomIsInt(key))
                index = uint32_t(atomIntValue(key));
            else if (!atomIsString(key) || !String::fromAtom(key)->toArrayIndex(index))
                continue;
            if (index >= n)
                fault("an index at or past the length", index, n);
            if (!o->hasUintProperty(index))
                fault("an enumerated index that is absent", index);
            if (++enumerated > n)
                fault("more indexes than the length", n);
        }
    }

    String* name(const char* text) { return m_core->internStringLatin1(text); }

    // --- Calls ----------------------------------------------------------------------

    ScriptObject* prototypeFunction(const char* fn)
    {
        ScriptObject* prototype = m_arrays->prototypePtr();
        const Atom f = prototype->getAtomProperty(name(fn)->toAtom());
        if (!atomIsObject(f) || atomIsNull(f))
            fault("no prototype function");
        return atomPointer<ScriptObject>(f);
    }
    // The arguments are copied to the native stack, where the collector
    // sees them for the length of the call.
    Atom call(const char* fn, Atom receiver, const std::vector<Atom>& args)
    {
        Atom argv[16];
        if (args.size() >= std::size(argv))
            fault("too many arguments");
        argv[0] = receiver;
        std::copy(args.begin(), args.end(), argv + 1);
        return prototypeFunction(fn)->call(int32_t(args.size()), argv);
    }
    // Runs work; the error id it raised, or 0.
    template <class Work> int32_t attempt(Work&& work) { return model_fuzz::errorIdOf(m_core, work); }
    Atom callExpectingNoError(const char* fn, Atom receiver, std::vector<Atom> args)
    {
        Atom r = kUndefinedAtom;
        if (const int32_t id = attempt([&] { r = call(fn, receiver, args); }))
            fault(fn, id);
        return r;
    }
    void expectSlot(Atom got, Slot expected, const char* what)
    {
        if (!matches(expected, valueSlot(got)))
            fault(what, long(expected.kind), long(expected.value));
    }
    void expectUint(Atom got, uint64_t expected, const char* what)
    {
        if (m_core->atomToNumber(got) != double(expected))
            fault(what, long(m_core->atomToNumber(got)), long(expected));
    }
    ArrayObject* arrayResult(Atom r, const char* what)
    {
        ArrayObject* a
            = atomIsObject(r) && !atomIsNull(r) ? atomPointer<ScriptObject>(r)->asArray() : nullptr;
        if (!a)
            fault(what);
        return a;
    }
    ArrayObject* arrayOf(const Model& m)
    {
        ArrayObject* a = m_arrays->newArray(0);
        for (uint32_t i = 0; i < m.size(); ++i) {
            if (m[i].kind != Kind::Hole)
                a->setUintProperty(i, atomOf(m[i]));
        }
        a->setLength(uint32_t(m.size()));
        m_keep->push(a->toAtom());
        return a;
    }
    NativeFunction* function(NativeFunction::Body body)
    {
        auto* like = static_cast<FunctionObject*>(prototypeFunction("join"));
        NativeFunction* f = NativeFunction::create(like, std::move(body));
        m_functions.push_back(f);
        m_keep->push(f->toAtom());
        return f;
    }

    // --- Operations ---------------------------------------------------------------

    std::vector<Atom> values(Model& appended, uint32_t count)
    {
        std::vector<Atom> atoms;
        for (uint32_t i = 0; i < count; ++i) {
            appended.push_back(m_in.value());
            atoms.push_back(atomOf(appended.back()));
        }
        return atoms;
    }
    bool roomFor(uint64_t more) const { return m_model.size() + more <= kMaxLength; }

    void push();
    void pop();
    void shift();
    void unshift();
    void splice();
    void slice();
    void concat();
    void reverse();
    void sortWithOptions();
    void sortWithComparator();
    void sortWhileChanging();
    void sortOn();
    void indexOf(bool last);
    void join();
    void map();
    void setLength(bool longer);
    void store();
    void remove();

    // The model sorted as sort's options ask; false when the sort raises
    // TypeError 1034 (numeric over undefined or holes) or finds a
    // duplicate under UNIQUESORT.
    void expectSorted(int32_t options, Atom result);

    TvmCore* m_core;
    Toplevel* m_toplevel;
    ArrayClass* m_arrays;
    Input& m_in;
    ArrayObject* m_array;
    // Objects the operations make, reachable while a step runs (the Run
    // lives on the native stack, which the collector scans).
    ArrayObject* m_keep;
    Model m_model;
    std::vector<NativeFunction*> m_functions;
};

void Run::push()
{
    Model added;
    const uint32_t count = m_in.byte() % 5;
    if (!roomFor(count))
        return;
    const std::vector<Atom> atoms = values(added, count);
    const Atom r = callExpectingNoError("push", m_array->toAtom(), atoms);
    m_model.insert(m_model.end(), added.begin(), added.end());
    expectUint(r, m_model.size(), "push result");
}

void Run::pop()
{
    const Atom r = callExpectingNoError("pop", m_array->toAtom(), {});
    Slot expected { Kind::Undefined, 0 };
    if (!m_model.empty()) {
        if (m_model.back().kind == Kind::Int)
            expected = m_model.back();
        m_model.pop_back();
    }
    expectSlot(r, expected, "pop result");
}

void Run::shift()
{
    const Atom r = callExpectingNoError("shift", m_array->toAtom(), {});
    Slot expected { Kind::Undefined, 0 };
    if (!m_model.empty()) {
        if (m_model.front().kind == Kind::Int)
            expected = m_model.front();
        m_model.erase(m_model.begin());
        loosenHoles(m_model);
    }
    expectSlot(r, expected, "shift result");
}

void Run::unshift()
{
    Model added;
    const uint32_t count = m_in.byte() % 5;
    if (!roomFor(count))
        return;
    const std::vector<Atom> atoms = values(added, count);
    const Atom r = callExpectingNoError("unshift", m_array->toAtom(), atoms);
    if (count != 0)
        loosenHoles(m_model);
    m_model.insert(m_model.begin(), added.begin(), added.end());
    expectUint(r, m_model.size(), "unshift result");
}

void Run::splice()
{
    const uint32_t len = uint32_t(m_model.size());
    const uint8_t form = m_in.byte();
    const int32_t startArg = m_in.position(len);
    std::vector<Atom> args { intToAtom(startArg) };
    uint32_t start = startArg < 0 ? uint32_t(std::max<int64_t>(int64_t(len) + startArg, 0))
                                  : std::min<uint32_t>(uint32_t(startArg), len);
    uint32_t deleteCount = len - start;
    Model inserted;
    if (form % 4 != 0) {
        const int32_t d = m_in.position(len);
        args.push_back(intToAtom(d));
        deleteCount = std::min<uint32_t>(deleteCount, d < 0 ? 0 : uint32_t(d));
        const std::vector<Atom> more = values(inserted, (form >> 2) % 5);
        args.insert(args.end(), more.begin(), more.end());
    }
    if (!roomFor(inserted.size()))
        return;
    const Atom r = callExpectingNoError("splice", m_array->toAtom(), args);
    Model removed(m_model.begin() + start, m_model.begin() + start + deleteCount);
    loosenHoles(removed);
    check(arrayResult(r, "splice result"), removed, "splice's removed elements");
    m_model.erase(m_model.begin() + start, m_model.begin() + start + deleteCount);
    m_model.insert(m_model.begin() + start, inserted.begin(), inserted.end());
    loosenHoles(m_model, start);
}

namespace {

// slice's relative position of a Number argument.
uint32_t relativePosition(double a, uint32_t len)
{
    if (std::isnan(a))
        return 0;
    if (a < 0) {
        const double from = double(len) + a;
        return from < 0 ? 0 : uint32_t(std::trunc(from));
    }
    return a > double(len) ? len : uint32_t(std::trunc(a));
}

} // namespace

void Run::slice()
{
    const uint32_t len = uint32_t(m_model.size());
    const uint8_t form = m_in.byte();
    // Halves reach the fractional positions; omitted arguments take the
    // defaults 0 and 2^32 - 1.
    const double a = form & 1 ? m_in.position(len) / 2.0 : 0;
    const double b = form & 2 ? m_in.position(len) / 2.0 : 4294967295.0;
    std::vector<Atom> args;
    if (form & 3)
        args.push_back(m_core->doubleToAtom(a));
    if (form & 2)
        args.push_back(m_core->doubleToAtom(b));
    const Atom r = callExpectingNoError("slice", m_array->toAtom(), args);
    const uint32_t start = relativePosition(a, len);
    const uint32_t end = relativePosition(b, len);
    Model expected;
    for (uint32_t i = start; i < end; ++i)
        expected.push_back(m_model[i].kind == Kind::Int ? m_model[i] : Slot { Kind::Undefined, 0 });
    check(arrayResult(r, "slice result"), expected, "slice");
}

void Run::concat()
{
    const uint32_t count = m_in.byte() % 4;
    std::vector<Atom> args;
    Model expected = m_model;
    loosenHoles(expected);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t kind = m_in.byte() % 4;
        if (kind == 0) {
            const Slot v = m_in.value();
            args.push_back(atomOf(v));
            expected.push_back(v);
        } else if (kind == 3) {
            args.push_back(m_array->toAtom());
            Model self = m_model;
            loosenHoles(self);
            expected.insert(expected.end(), self.begin(), self.end());
        } else {
            // An array of a few values and holes, dense or sparse.
            Model other;
            const uint32_t n = m_in.byte() % 8;
            for (uint32_t k = 0; k < n; ++k)
                other.push_back(m_in.byte() & 1 ? Slot { Kind::Hole, 0 } : m_in.value());
            if (kind == 2)
                other.resize(other.size() + m_in.byte() % 50);
            args.push_back(arrayOf(other)->toAtom());
            loosenHoles(other);
            expected.insert(expected.end(), other.begin(), other.end());
        }
    }
    if (expected.size() > kMaxLength * 2)
        return;
    const Atom r = callExpectingNoError("concat", m_array->toAtom(), args);
    check(arrayResult(r, "concat result"), expected, "concat");
}

void Run::reverse()
{
    const Atom r = callExpectingNoError("reverse", m_array->toAtom(), {});
    if (r != m_array->toAtom())
        fault("reverse result");
    std::reverse(m_model.begin(), m_model.end());
    loosenHoles(m_model);
}

namespace {

// The model's sorted values under sort's options (no comparator function),
// then its undefined values, then its holes.
struct SortedModel {
    std::vector<int32_t> values;
    uint32_t undefinedCount = 0;
    uint32_t holeCount = 0;
};

bool lessUnder(int32_t options, int32_t x, int32_t y)
{
    if (options & ArraySort::kNumeric)
        return x < y;
    return textOfInt(x) < textOfInt(y);
}

} // namespace

void Run::expectSorted(int32_t options, Atom result)
{
    // Holes and undefined values that the model cannot tell apart are
    // taken from the array, which the sort has not touched when it failed
    // or returned indexes, and otherwise read before the sort.
    SortedModel sorted;
    for (const Slot& s : m_model) {
        if (s.kind == Kind::Int)
            sorted.values.push_back(s.value);
        else if (s.kind == Kind::Undefined)
            ++sorted.undefinedCount;
        else
            ++sorted.holeCount;
    }
    const bool descending = options & ArraySort::kDescending;
    std::sort(sorted.values.begin(), sorted.values.end(), [&](int32_t x, int32_t y) {
        return descending ? lessUnder(options, y, x) : lessUnder(options, x, y);
    });
    Model expected;
    for (int32_t v : sorted.values)
        expected.push_back(intSlot(v));
    expected.resize(expected.size() + sorted.undefinedCount, Slot { Kind::Undefined, 0 });
    expected.resize(expected.size() + sorted.holeCount, Slot { Kind::Hole, 0 });

    if (options & ArraySort::kUniqueSort) {
        const bool duplicate
            = std::adjacent_find(sorted.values.begin(), sorted.values.end()) != sorted.values.end()
            || sorted.undefinedCount + sorted.holeCount >= 2;
        if (duplicate && m_model.size() > 1) {
            if (result != kZeroIntAtom)
                fault("UNIQUESORT missed a duplicate");
            return;
        }
    }
    if (options & ArraySort::kReturnIndexedArray) {
        ArrayObject* order = arrayResult(result, "indexed sort result");
        const Model positions = read(order);
        if (positions.size() != m_model.size())
            fault("indexed sort length", long(positions.size()), long(m_model.size()));
        std::vector<bool> seen(m_model.size());
        for (size_t p = 0; p < positions.size(); ++p) {
            const Slot& at = positions[p];
            if (at.kind != Kind::Int || at.value < 0 || size_t(at.value) >= seen.size() || seen[at.value])
                fault("indexed sort is no permutation", long(p));
            seen[at.value] = true;
            const Slot& element = m_model[at.value];
            // Holes and undefined values share the end, in either order.
            if (!matches(expected[p], element)
                && !(expected[p].absentOrUndefined() && element.absentOrUndefined()))
                fault("indexed sort order", long(p));
        }
        return;
    }
    if (result != m_array->toAtom())
        fault("sort result");
    m_model = expected;
}

void Run::sortWithOptions()
{
    static const int32_t kOptions[] = { -1, 0, ArraySort::kNumeric,
        ArraySort::kNumeric | ArraySort::kDescending, ArraySort::kDescending, ArraySort::kCaseInsensitive,
        ArraySort::kUniqueSort, ArraySort::kUniqueSort | ArraySort::kNumeric, ArraySort::kReturnIndexedArray,
        ArraySort::kReturnIndexedArray | ArraySort::kNumeric | ArraySort::kDescending,
        ArraySort::kReturnIndexedArray | ArraySort::kUniqueSort };
    const int32_t options = kOptions[m_in.byte() % std::size(kOptions)];
    std::vector<Atom> args;
    if (options >= 0)
        args.push_back(intToAtom(options));
    // Holes the model cannot tell from undefined values: the array says.
    m_model = check(m_array, m_model, "before sort");
    Atom result = kUndefinedAtom;
    const int32_t error = attempt([&] { result = call("sort", m_array->toAtom(), args); });
    const bool numeric = options > 0 && (options & ArraySort::kNumeric);
    const bool undefinedPresent
        = std::any_of(m_model.begin(), m_model.end(), [](const Slot& s) { return s.absentOrUndefined(); });
    if (numeric && undefinedPresent) {
        if (error != 1034)
            fault("numeric sort over undefined", error);
        return;
    }
    if (error)
        fault("sort", error);
    expectSorted(options < 0 ? 0 : options, result);
}

void Run::sortWithComparator()
{
    const uint8_t form = m_in.byte();
    const uint32_t kind = form % 5;
    std::vector<uint8_t> answers;
    for (uint32_t i = 0; kind == 4 && i < 8; ++i)
        answers.push_back(m_in.byte());
    uint32_t calls = 0;
    auto order = [kind](int32_t x, int32_t y) -> int32_t {
        switch (kind) {
        case 0:
            return x - y;
        case 1:
            return y - x;
        case 2:
            return ((x % 3) + 3) % 3 - ((y % 3) + 3) % 3;
        default:
            return 0;
        }
    };
    NativeFunction* comparator = function([&](Atom, const std::vector<Atom>& args) -> Atom {
        if (args.size() != 2 || !atomIsInt(args[0]) || !atomIsInt(args[1]))
            fault("a comparator called with something other than two stored values");
        ++calls;
        if (kind == 4)
            return intToAtom(int32_t(answers[calls % answers.size()] % 3) - 1);
        return intToAtom(order(int32_t(atomIntValue(args[0])), int32_t(atomIntValue(args[1]))));
    });
    const bool descending = form & 0x80;
    std::vector<Atom> args { comparator->toAtom() };
    if (descending)
        args.push_back(intToAtom(ArraySort::kDescending));
    m_model = check(m_array, m_model, "before sort");
    const Atom r = callExpectingNoError("sort", m_array->toAtom(), args);
    if (r != m_array->toAtom())
        fault("sort result");
    // A permutation of the values, sorted when the comparator is a
    // consistent order, then the undefined values, then the holes.
    Model actual = read(m_array);
    if (actual.size() != m_model.size())
        fault("comparator sort changed the length", long(actual.size()), long(m_model.size()));
    std::vector<int32_t> before;
    std::vector<int32_t> after;
    for (const Slot& s : m_model) {
        if (s.kind == Kind::Int)
            before.push_back(s.value);
    }
    size_t p = 0;
    for (; p < actual.size() && actual[p].kind == Kind::Int; ++p)
        after.push_back(actual[p].value);
    if (after.size() != before.size())
        fault("comparator sort lost or moved values", long(after.size()), long(before.size()));
    const size_t undefinedCount = size_t(std::count_if(
        m_model.begin(), m_model.end(), [](const Slot& s) { return s.kind == Kind::Undefined; }));
    for (size_t k = 0; k < actual.size() - after.size(); ++k) {
        const Kind want = k < undefinedCount ? Kind::Undefined : Kind::Hole;
        if (actual[p + k].kind != want)
            fault("comparator sort's end", long(p + k));
    }
    std::vector<int32_t> a = before;
    std::vector<int32_t> b = after;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        fault("comparator sort is no permutation");
    if (kind < 4) {
        for (size_t k = 1; k < after.size(); ++k) {
            const int32_t c = descending ? order(after[k], after[k - 1]) : order(after[k - 1], after[k]);
            if (c > 0)
                fault("comparator sort order", long(k));
        }
    }
    m_model = actual;
}

void Run::sortWhileChanging()
{
    std::vector<uint8_t> changes;
    for (uint32_t i = 0; i < 8; ++i)
        changes.push_back(m_in.byte());
    const bool nested = changes[0] & 0x80;
    uint32_t calls = 0;
    uint32_t depth = 0;
    NativeFunction* comparator = nullptr;
    comparator = function([&](Atom, const std::vector<Atom>& args) -> Atom {
        const uint8_t change = changes[calls++ % changes.size()];
        if (calls <= 64 && m_array->getLength() < kMaxLength) {
            const Atom self = m_array->toAtom();
            switch (change % 9) {
            case 0:
                call("push", self, { intToAtom(change) });
                break;
            case 1:
                call("pop", self, {});
                break;
            case 2:
                call("shift", self, {});
                break;
            case 3:
                m_toplevel->setPublicProperty(self, name("length"), intToAtom(change % 4));
                break;
            case 4:
                m_array->setUintProperty(change % 16, intToAtom(change));
                break;
            case 5:
                m_array->deleteUintProperty(change % 16);
                break;
            case 6:
                call("splice", self, { intToAtom(change % 8), intToAtom(2), intToAtom(1) });
                break;
            case 7:
                m_array->setUintProperty(kFarIndex / 2 + change % 64, intToAtom(change));
                break;
            default:
                if (nested && depth == 0) {
                    ++depth;
                    call("sort", self, { comparator->toAtom() });
                    --depth;
                }
                break;
            }
        }
        const double x = args.size() > 0 ? m_core->atomToNumber(args[0]) : 0;
        const double y = args.size() > 1 ? m_core->atomToNumber(args[1]) : 0;
        return m_core->doubleToAtom(x - y);
    });
    const int32_t error = attempt([&] { call("sort", m_array->toAtom(), { comparator->toAtom() }); });
    if (error)
        fault("sort while changing", error);
    consistent(m_array);
    m_model = read(m_array);
    if (m_model.size() > kMaxLength) {
        m_array->setLength(0);
        m_model.clear();
    }
}

void Run::sortOn()
{
    static const int32_t kOptions[]
        = { 0, ArraySort::kNumeric, ArraySort::kNumeric | ArraySort::kDescending, ArraySort::kDescending };
    const int32_t options = kOptions[m_in.byte() % std::size(kOptions)];
    m_model = check(m_array, m_model, "before sortOn");
    // Records {v: value} in place of the ints; undefined stays undefined
    // (no object, so unsorted), holes stay holes.
    ArrayObject* records = m_arrays->newArray(0);
    m_keep->push(records->toAtom());
    ClassClosure* objectClass = m_toplevel->builtinClass(builtinlib::classes::Object);
    for (uint32_t i = 0; i < m_model.size(); ++i) {
        if (m_model[i].kind == Kind::Int) {
            ScriptObject* record = objectClass->newPlainInstance();
            record->setAtomProperty(name("v")->toAtom(), atomOf(m_model[i]));
            records->setUintProperty(i, record->toAtom());
        } else if (m_model[i].kind == Kind::Undefined) {
            records->setUintProperty(i, kUndefinedAtom);
        }
    }
    records->setLength(uint32_t(m_model.size()));
    Atom r = kUndefinedAtom;
    if (const int32_t id = attempt([&] {
            r = call("sortOn", records->toAtom(), { name("v")->toAtom(), intToAtom(options) });
        }))
        fault("sortOn", id);
    if (r != records->toAtom())
        fault("sortOn result");
    Model sorted;
    for (uint32_t i = 0; i < records->getLength(); ++i) {
        if (!records->hasUintProperty(i)) {
            sorted.push_back({ Kind::Hole, 0 });
            continue;
        }
        const Atom record = records->getUintProperty(i);
        if (!atomIsObject(record) || atomIsNull(record)) {
            sorted.push_back(valueSlot(record));
            continue;
        }
        sorted.push_back(valueSlot(atomPointer<ScriptObject>(record)->getAtomProperty(name("v")->toAtom())));
    }
    // The same order as sort's over the values.
    Model expected;
    {
        std::vector<int32_t> values;
        uint32_t undefinedCount = 0;
        uint32_t holeCount = 0;
        for (const Slot& s : m_model) {
            if (s.kind == Kind::Int)
                values.push_back(s.value);
            else if (s.kind == Kind::Undefined)
                ++undefinedCount;
            else
                ++holeCount;
        }
        const bool descending = options & ArraySort::kDescending;
        std::sort(values.begin(), values.end(), [&](int32_t x, int32_t y) {
            return descending ? lessUnder(options, y, x) : lessUnder(options, x, y);
        });
        for (int32_t v : values)
            expected.push_back(intSlot(v));
        expected.resize(expected.size() + undefinedCount, Slot { Kind::Undefined, 0 });
        expected.resize(expected.size() + holeCount, Slot { Kind::Hole, 0 });
    }
    if (sorted.size() != expected.size())
        fault("sortOn length", long(sorted.size()), long(expected.size()));
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (!matches(expected[i], sorted[i]))
            fault("sortOn order", long(i));
    }
}

void Run::indexOf(bool last)
{
    const uint32_t len = uint32_t(m_model.size());
    const Slot wanted = m_in.value();
    const uint8_t form = m_in.byte();
    std::vector<Atom> args { atomOf(wanted) };
    int32_t from = last ? INT32_MAX : 0;
    if (form & 1) {
        from = m_in.position(len);
        args.push_back(intToAtom(from));
    }
    const Atom r = callExpectingNoError(last ? "lastIndexOf" : "indexOf", m_array->toAtom(), args);
    // Holes read as undefined.
    auto equal = [&](const Slot& s) {
        return wanted.kind == Kind::Int ? s.kind == Kind::Int && s.value == wanted.value
                                        : s.kind != Kind::Int;
    };
    int64_t expected = -1;
    const int64_t begin = from < 0 ? std::max<int64_t>(int64_t(len) + from, 0) : std::min<int64_t>(from, len);
    if (!last) {
        for (int64_t i = begin; i < len; ++i) {
            if (equal(m_model[size_t(i)])) {
                expected = i;
                break;
            }
        }
    } else {
        for (int64_t i = begin == len ? begin - 1 : begin; i >= 0; --i) {
            if (equal(m_model[size_t(i)])) {
                expected = i;
                break;
            }
        }
    }
    if (m_core->atomToNumber(r) != double(expected))
        fault(last ? "lastIndexOf" : "indexOf", long(m_core->atomToNumber(r)), long(expected));
}

void Run::join()
{
    static const char* const kSeparators[] = { nullptr, ",", "", "--" };
    const char* separator = kSeparators[m_in.byte() % std::size(kSeparators)];
    std::vector<Atom> args;
    if (separator)
        args.push_back(m_core->newStringLatin1(separator)->toAtom());
    const Atom r = callExpectingNoError("join", m_array->toAtom(), args);
    std::string expected;
    for (size_t i = 0; i < m_model.size(); ++i) {
        if (i)
            expected += separator ? separator : ",";
        if (m_model[i].kind == Kind::Int)
            expected += textOfInt(m_model[i].value);
    }
    if (!atomIsString(r) || textOf(String::fromAtom(r)) != expected)
        fault("join");
}

void Run::map()
{
    NativeFunction* callback = function([&](Atom, const std::vector<Atom>& args) -> Atom {
        if (args.empty() || args[0] == kUndefinedAtom)
            return kUndefinedAtom;
        return intToAtom(int32_t(atomIntValue(args[0])) + 1);
    });
    const Atom r = callExpectingNoError("map", m_array->toAtom(), { callback->toAtom() });
    Model expected;
    for (const Slot& s : m_model)
        expected.push_back(s.kind == Kind::Int ? intSlot(s.value + 1) : Slot { Kind::Undefined, 0 });
    check(arrayResult(r, "map result"), expected, "map");
}

void Run::setLength(bool longer)
{
    const uint8_t b = m_in.byte();
    uint32_t n = uint32_t(m_model.size());
    if (longer)
        n += b & 0x80 ? b & 0x7Fu : b % 10u;
    else
        n = n == 0 ? 0 : b % (n + 1);
    if (n > kMaxLength)
        return;
    m_toplevel->setPublicProperty(m_array->toAtom(), name("length"), uintToAtom(n));
    m_model.resize(n);
}

void Run::store()
{
    const uint8_t b = m_in.byte();
    const Slot v = m_in.value();
    const uint32_t index = b & 0x80 ? kFarIndex - (b & 0x3F) : uint32_t(m_model.size()) + (b % 12) - 6;
    if (index >= kMaxLength)
        return;
    m_array->setUintProperty(index, atomOf(v));
    if (index >= m_model.size())
        m_model.resize(index + 1);
    m_model[index] = v;
}

void Run::remove()
{
    if (m_model.empty())
        return;
    const uint32_t index = m_in.byte() % uint32_t(m_model.size());
    m_array->deleteUintProperty(index);
    m_model[index] = { Kind::Hole, 0 };
}

void Run::operation()
{
    const uint8_t op = m_in.byte();
    switch (op % 21) {
    case 0:
    case 1:
        push();
        break;
    case 2:
        pop();
        break;
    case 3:
        shift();
        break;
    case 4:
        unshift();
        break;
    case 5:
        splice();
        break;
    case 6:
        slice();
        break;
    case 7:
        concat();
        break;
    case 8:
        reverse();
        break;
    case 9:
        sortWithOptions();
        break;
    case 10:
        sortWithComparator();
        break;
    case 11:
        sortWhileChanging();
        break;
    case 12:
        sortOn();
        break;
    case 13:
        indexOf(false);
        break;
    case 14:
        indexOf(true);
        break;
    case 15:
        join();
        break;
    case 16:
        map();
        break;
    case 17:
        setLength(false);
        break;
    case 18:
        setLength(true);
        break;
    case 19:
        store();
        break;
    default:
        remove();
        break;
    }
    m_model = check(m_array, m_model, "after an operation");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return model_fuzz::runSteps<Run, Input>(data, size, kMaxSteps);
}
