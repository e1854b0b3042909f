// platform/linux/tests/profilescript/HostSamplerBodies.cpp: the bodies of
// the sampler movie's script (HostSampler.decl), written as its compiled
// code would run: functions and classes found by name, members called by
// name. Every line it traces starts "HostSampler".
#include "gen/hostsampler/HostSampler.h"
#include "gen/hostsampler/HostsamplerEntries.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tvmplus {

namespace {

// Wraps the scope of one running body. It does not hold the clip, so functions that need the clip
// are given its atom; onSamplerFull makes an instance of its own from its own environment.
class Script {
public:
    explicit Script(MethodEnv* env)
        : m_s(env)
    {
    }
    BodyScope& s() { return m_s; }

    void trace(std::initializer_list<Atom> values)
    {
        std::vector<Atom> line { m_s.atom("HostSampler") };
        line.insert(line.end(), values.begin(), values.end());
        PackageFunctions::trace(m_s.toplevel(), line.data(), uint32_t(line.size()));
    }
    Atom definition(const char* name)
    {
        return PackageFunctions::getDefinitionByName(m_s.toplevel(), m_s.core()->newStringLatin1(name));
    }
    // vexa.sampler's function name(args...).
    Atom sampler(const char* name, std::initializer_list<Atom> args = {})
    {
        // Kept in a named string because the lookup is given a pointer into it.
        const std::string qualified = std::string("vexa.sampler.") + name;
        const Atom function = definition(qualified.c_str());
        return m_s.callFunction(function, args);
    }
    // An empty namespace makes this a public name, which is how work and level are declared.
    Atom qname(const char* local)
    {
        return m_s.construct(definition("QName"), { m_s.atom(""), m_s.atom(local) });
    }
    // Answers an atom instead of tracing, so a call that may throw can stand inside a longer line:
    // "ok", or the errorID of what was thrown.
    Atom caught(const std::function<void()>& work)
    {
        const Atom thrown = m_s.tryCatch(work);
        return thrown == kUndefinedAtom ? m_s.atom("ok") : m_s.get(thrown, "errorID");
    }

private:
    BodyScope m_s;
};

void traceSizesAndCounts(Script& script, Atom self)
{
    BodyScope& s = script.s();
    // A fraction, an integer and null, three kinds of value that can be stored in an atom in
    // different ways.
    script.trace({ s.atom("getSize"), script.sampler("getSize", { s.atom(1.5) }),
        script.sampler("getSize", { s.atom(1) }), script.sampler("getSize", { kNullObjectAtom }) });
    // Two calls of work, one write and one read of level are made for their effect on the counts,
    // and their results are dropped. The next trace asks for those counts, so another call put in
    // between would change what it shows.
    s.call(self, "work", { s.atom(1) });
    s.call(self, "work", { s.atom(1) });
    s.set(self, "level", 3);
    s.get(self, "level");
    script.trace(
        { s.atom("invocations work"), script.sampler("getInvocationCount", { self, script.qname("work") }),
            s.atom("level get"), script.sampler("getGetterInvocationCount", { self, script.qname("level") }),
            s.atom("level set"), script.sampler("getSetterInvocationCount", { self, script.qname("level") }),
            s.atom("missing"), script.sampler("getInvocationCount", { self, script.qname("missing") }) });
    // The null receiver goes through caught, so an error there becomes part of the line instead of
    // ending the function.
    script.trace({ s.atom("isGetterSetter level"),
        script.sampler("isGetterSetter", { self, script.qname("level") }), s.atom("work"),
        script.sampler("isGetterSetter", { self, script.qname("work") }), s.atom("null"), script.caught([&] {
            script.sampler("isGetterSetter", { kNullObjectAtom, script.qname("work") });
        }) });
    script.trace({ s.atom("setSamplerCallback"),
        script.caught([&] { script.sampler("setSamplerCallback", { s.get(self, "onSamplerFull") }); }) });
}

// Samples a burst of allocations, then reads them back.
void traceSamples(Script& script, Atom self)
{
    BodyScope& s = script.s();
    script.trace({ s.atom("before start"), script.sampler("getSampleCount") });
    script.sampler("startSampling");
    // Makes one array and 200 objects, which is where the bound of 200 in the trace below comes
    // from.
    s.call(self, "work", { s.atom(200) });
    // Sampling is paused before the samples are read, so that the reading does not add allocations
    // of its own to them.
    script.sampler("pauseSampling");
    const Atom samples = script.sampler("getSamples");
    int32_t made = 0, alive = 0, other = 0;
    const Atom newObjectSample = script.definition("vexa.sampler.NewObjectSample");
    const Atom stackSample = script.definition("vexa.sampler.Sample");
    // for each (var sample in samples): the iterator's own protocol.
    ScriptObject* iterator = atomIsObject(samples) ? atomPointer<ScriptObject>(samples) : nullptr;
    // An index of 0 both starts the walk and ends it: asking with 0 gives the first index, and 0
    // comes back when there are no more. If the samples are not an object the index starts at 0,
    // so the body is skipped and the null iterator is not used.
    for (int32_t index = iterator ? iterator->nextNameIndex(0) : 0; index > 0;
         index = iterator->nextNameIndex(index)) {
        const Atom sample = iterator->nextValue(index);
        // Compares the class itself, so a sample of a derived class would not match its base.
        const Atom type = s.get(sample, "constructor");
        if (type == newObjectSample) {
            ++made;
            alive += atomIsObject(s.get(sample, "object")) ? 1 : 0;

        } else if (type != stackSample) {
            ++other;
        }
    }
    // Traces whether the bounds are met and not the counts, since other allocations made during
    // the burst may raise them above 200.
    script.trace({ s.atom("samples: new objects"), s.atom(made >= 200), s.atom("alive"), s.atom(alive >= 200),
        s.atom("others"), s.atom(other) });
    script.sampler("clearSamples");
    script.trace({ s.atom("after clear"), script.sampler("getSampleCount") });
    script.sampler("stopSampling");
}

// Sizes the sampler asks deep: an XML object counts its tree, and a bitmap
// counts its pixels whether they are made yet or not. (Last: the bitmap's
// memory may start a collection, which the samples above must not see.)
void traceDeepSizes(Script& script)
{
    BodyScope& s = script.s();
    // Converted to a double, so sizes can be compared here and the trace can give answers that do
    // not depend on exact object sizes.
    auto size = [&](Atom value) { return s.core()->atomToNumber(script.sampler("getSize", { value })); };
    const Atom xml = script.definition("XML");
    const double small = size(s.construct(xml, { s.atom("<a/>") }));
    const double tree = size(s.construct(xml, { s.atom("<a><b>one</b><c>two</c><d/></a>") }));
    // 100 by 100 pixels at four bytes each is 40000 bytes, the least the trace below accepts.
    const double bitmap
        = size(s.construct(script.definition("vexa.display.BitmapData"), { s.atom(100), s.atom(100) }));
    script.trace({ s.atom("getSize tree"), s.atom(tree > small), s.atom("bitmap"), s.atom(bitmap >= 40000) });
}

} // namespace

// public function HostSampler()
void HostSampler_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Made after the base construction and shared by the helpers, which run in a fixed order
    // because the sampler's state carries over from one to the next.
    Script script(env);
    BodyScope& s = script.s();
    traceSizesAndCounts(script, self->toAtom());
    traceSamples(script, self->toAtom());

    const Atom frame = s.construct(script.definition("vexa.sampler.StackFrame"));
    script.trace({ s.atom("StackFrame"), s.call(frame, "toString"), s.get(frame, "scriptID") });

    const Atom trace = script.definition("vexa.trace.Trace");
    // The methods are called on the class object itself, so the level and the listener belong to
    // the class and last beyond this block.
    s.call(trace, "setLevel", { s.get(trace, "METHODS"), s.get(trace, "FILE") });
    // Asks once for the file level by name and once with no argument, which shows the target
    // getLevel takes by default.
    script.trace({ s.atom("Trace levels"), s.call(trace, "getLevel", { s.get(trace, "FILE") }),
        s.call(trace, "getLevel") });
    // A number is not a function; the line shows the errorID if it is refused, or "ok".
    script.trace({ s.atom("Trace setListener 5"),
        script.caught([&] { s.call(trace, "setListener", { s.atom(5) }); }) });
    s.call(trace, "setListener", { s.get(self->toAtom(), "onSamplerFull") });
    script.trace({ s.atom("Trace listener"), s.atom(atomIsObject(s.call(trace, "getListener"))) });
    // The listener is taken away again before the steps that follow, so they do not run with it in
    // place.
    s.call(trace, "setListener", { kNullObjectAtom });
    script.trace({ s.atom("Trace listener cleared"), s.call(trace, "getListener") });
    traceDeepSizes(script);
    // A stream nobody listens to (held by the clip), made while the
    // sampler keeps call stacks: the report of its failed load ends with
    // the stack that made it.
    const Atom request
        = s.construct(script.definition("vexa.net.URLRequest"), { s.atom("sampler-missing.bin") });
    const Atom stream = s.construct(script.definition("vexa.net.URLStream"));
    s.set(self->toAtom(), "unheardStream", stream);
    s.call(stream, "load", { request });
}

// public function work(n:int):Array
ArrayObject* HostSampler_work(MovieClipObject*, int32_t p_n, MethodEnv* env)
{
    BodyScope s(env);
    const Atom kept = s.construct(
        PackageFunctions::getDefinitionByName(s.toplevel(), s.core()->internStringLatin1("Array")));
    const Atom objectClass
        = PackageFunctions::getDefinitionByName(s.toplevel(), s.core()->internStringLatin1("Object"));
    // The array refers to each object, so they all live as long as it does. A count of zero or
    // less skips the loop and gives an empty array.
    for (int32_t i = 0; i < p_n; ++i)
        s.call(kept, "push", { s.construct(objectClass) });
    return atomPointer<ArrayObject>(kept);
}

// public function get level():int
int32_t HostSampler_get_level(MovieClipObject* self, MethodEnv*)
{
    // Reads the slot directly and not through the property, so the getter does not call itself.
    return hostsamplerlib::HostSamplerSlotsAccess<>(self).levelValue();
}

// public function set level(value:int):void
void HostSampler_set_level(MovieClipObject* self, int32_t p_value, MethodEnv*)
{
    // Writes the slot that the getter reads: after level is set to 3, reading it gives 3.
    hostsamplerlib::HostSamplerSlotsAccess<>(self).setLevelValue(p_value);
}

// public function onSamplerFull():Boolean
bool HostSampler_onSamplerFull(MovieClipObject*, MethodEnv* env)
{
    // Serves as the sampler's callback and as the trace listener, and leaves a line in the trace
    // if it is called.
    Script script(env);
    script.trace({ script.s().atom("the sampler called back") });
    return true;
}

} // namespace tvmplus
