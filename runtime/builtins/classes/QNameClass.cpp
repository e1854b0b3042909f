// runtime/builtins/classes/QNameClass.cpp: constructing and calling QName,
// and the natives and bodies of its instances.
#include "runtime/builtins/classes/QNameClass.h"

#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

Atom QNameClass::call(int32_t argc, Atom* argv)
{
    if (argc == 1 && core()->atomToQName(argv[1]))
        return argv[1];
    return construct(argc, argv);
}

Atom QNameClass::construct(int32_t argc, Atom* argv)
{
    if (argc <= 0)
        return QNameObject::fromName(this, kUndefinedAtom, false)->toAtom();
    if (argc == 1) {
        // A QName comes back itself, not copied.
        if (core()->atomToQName(argv[1]))
            return argv[1];
        return QNameObject::fromName(this, argv[1], false)->toAtom();
    }
    const Atom nsAtom = argv[1];
    const Atom name = argv[2];
    if (nsAtom == kUndefinedAtom)
        return QNameObject::fromName(this, name, false)->toAtom();
    Namespace* ns = nullptr;
    if (atomIsNamespace(nsAtom))
        ns = atomPointer<Namespace>(nsAtom);
    else if (!atomIsNull(nsAtom))
        ns = core()->newNamespace(nsAtom, Namespace::kPublic);
    return QNameObject::fromNamespaceAndName(this, ns, name, false)->toAtom();
}

// The script constructor only runs Object's: construct has filled the
// name in before it runs.
void QName_construct(QNameObject* self, Atom, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

QNameObject* QName_valueOf(QNameObject* self, MethodEnv*)
{
    return self;
}

// "*::" and the local name without a URI; the local name alone for the
// empty URI; else the URI, "::" and the local name. A final API-version
// mark (a private-use character) is not part of the URI's text.
String* QName_toString(QNameObject* self, MethodEnv*)
{
    TvmCore* core = self->core();
    String* localName = self->getLocalName();
    const Atom uri = self->getUri();
    if (atomIsNull(uri))
        return core->concatStrings(core->newStringLatin1("*::"), localName);
    String* text = String::fromAtom(uri);
    if (!text->isEmpty()) {
        const uint32_t last = text->charCodeAt(text->length() - 1);
        if (last >= 0xE000 && last <= 0xF8FF)
            text = text->substr(0, text->length() - 1);
    }
    if (text->isEmpty())
        return localName;
    return core->concatStrings(core->concatStrings(text, core->newStringLatin1("::")), localName);
}

} // namespace tvmplus
