// tools/telemetry/script/SamplerScript.h
//
// SamplerScript: the functions of the sampler package. Each answers a
// neutral value, and does nothing else, when the VM has no sampler or the
// calling code may not use it (only code of the root movie's own origin
// may); the size, the sample count and isGetterSetter skip that check.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ArrayObject;
class FunctionObject;
class QNameObject;
class String;
class Toplevel;

class SamplerScript {
public:
    static void startSampling(Toplevel* toplevel);
    static void stopSampling(Toplevel* toplevel);
    static void clearSamples(Toplevel* toplevel);
    static void pauseSampling(Toplevel* toplevel);
    static void sampleInternalAllocs(Toplevel* toplevel, bool on);
    // The VM keeps no callback here: f is accepted and never called.
    static void setSamplerCallback(Toplevel* toplevel, FunctionObject* f);
    static double getSampleCount(Toplevel* toplevel);
    static Atom getSamples(Toplevel* toplevel);
    static Atom getMemberNames(Toplevel* toplevel, Atom o, bool instanceNames);
    static double getSize(Toplevel* toplevel, Atom o);
    static bool isGetterSetter(Toplevel* toplevel, Atom obj, QNameObject* qname);
    static double getInvocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname);
    static double getGetterInvocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname);
    static double getSetterInvocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname);
    static ArrayObject* getLexicalScopes(Toplevel* toplevel, FunctionObject* f);
    static Atom getSavedThis(Toplevel* toplevel, FunctionObject* f);
    static String* getMasterString(Toplevel* toplevel, String* s);

    // What kind of invocation getInvocationCount and its two siblings count.
    enum CountKind : uint32_t { kMethod = 0, kGetter = 1, kSetter = 2 };
    static double invocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname, CountKind kind);
};

} // namespace tvmplus
