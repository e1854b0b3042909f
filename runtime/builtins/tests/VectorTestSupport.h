// runtime/builtins/tests/VectorTestSupport.h
//
// For the vector tests: a booted library, its vector classes, vectors made
// from values, their elements as text, and a vector's method called by
// dispatch id as script code calls it (the four specialisations number
// their methods alike).
#pragma once

#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Vector_double.h"
#include "gen/builtin/Vector_int.h"
#include "gen/builtin/Vector_object.h"
#include "gen/builtin/Vector_uint.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/ArrayTestSupport.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::vector_test {

using prototype_test::Outcome;
using Dispatch = builtinlib::Vector_intDispatch;

static_assert(Dispatch::push == builtinlib::Vector_objectDispatch::push
    && Dispatch::splice == builtinlib::Vector_doubleDispatch::splice
    && Dispatch::removeAt == builtinlib::Vector_uintDispatch::removeAt);

inline constexpr uint32_t kIntVector = builtinlib::classes::Vector_int;
inline constexpr uint32_t kUIntVector = builtinlib::classes::Vector_uint;
inline constexpr uint32_t kDoubleVector = builtinlib::classes::Vector_double;
inline constexpr uint32_t kObjectVector = builtinlib::classes::Vector_object;

class VectorFixture : public prototype_test::PrototypeFixture {
protected:
    ~VectorFixture() override { array_test::NativeFunction::bodies().clear(); }
    void SetUp() override
    {
        prototype_test::PrototypeFixture::SetUp();
        // Every compatibility switch off unless a test turns one on.
        core()->setDefaultCompatibilityBits(0);
    }

    // A function object running body (callbacks with exact results).
    Atom native(array_test::NativeFunction::Body body)
    {
        auto* like = static_cast<FunctionObject*>(prototypeFunction(builtinlib::classes::Array, "join"));
        return array_test::NativeFunction::create(like, std::move(body))->toAtom();
    }
    BaseVectorClass* vectorClass(uint32_t classNumber)
    {
        return static_cast<BaseVectorClass*>(classOf(classNumber));
    }
    VectorClass* genericVector() { return static_cast<VectorClass*>(classOf(builtinlib::classes::Vector)); }
    // Vector.<C> for the builtin class C.
    BaseVectorClass* vectorOf(uint32_t elementClass)
    {
        return static_cast<BaseVectorClass*>(genericVector()->instantiate(classOf(elementClass)));
    }

    BaseVectorObject* make(BaseVectorClass* cls, const std::vector<Atom>& values, bool fixed = false)
    {
        BaseVectorObject* v = cls->newVectorObject(0, false);
        for (Atom a : values)
            v->setUintProperty(v->elementCount(), a);
        v->setFixedFlag(fixed);
        return v;
    }
    BaseVectorObject* make(uint32_t classNumber, const std::vector<Atom>& values, bool fixed = false)
    {
        return make(vectorClass(classNumber), values, fixed);
    }
    static std::vector<Atom> ints(std::initializer_list<int32_t> values)
    {
        std::vector<Atom> atoms;
        for (int32_t v : values)
            atoms.push_back(intToAtom(v));
        return atoms;
    }
    Atom num(double d) { return core()->doubleToAtom(d); }

    // The elements as text, joined by ",".
    std::string elements(ScriptObject* v)
    {
        std::string out;
        const uint32_t n = v->getLengthProperty();
        for (uint32_t i = 0; i < n; ++i) {
            const Atom e = v->getUintProperty(i);
            out += (i ? "," : "") + (atomIsNull(e) ? std::string("null") : text(e));
        }
        return out;
    }
    std::string elements(Atom v) { return elements(atomPointer<ScriptObject>(v)); }

    // The method of the vector's class, called on v.
    Outcome method(ScriptObject* v, uint32_t dispatchId, std::vector<Atom> args = {})
    {
        return callMethod(v->vtable(), dispatchId, v->toAtom(), std::move(args));
    }
    Outcome prototypeCall(uint32_t classNumber, const char* name, Atom receiver, std::vector<Atom> args = {})
    {
        return call(prototypeFunction(classNumber, name), receiver, std::move(args));
    }
    template <class Run> Outcome run(Run&& r) { return outcomeOf(std::forward<Run>(r)); }
};

} // namespace tvmplus::vector_test
