// player/core/vm/PlayerToplevelDefinitions.cpp: definitions found by their
// textual names ("a.b.C", "a.b::C", "Vector.<T>"), the definition names of
// a domain, and the sandbox question.
#include "player/core/vm/PlayerToplevel.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// The 8 characters of the opening, at least one of element type and the closing bracket make 10;
// an empty element type gives 9 and is refused.
constexpr int32_t kMinVectorNameLength = 10;
constexpr char kVectorOpen[] = "Vector.<";
constexpr int32_t kVectorOpenLength = 8;
constexpr int32_t kVectorBaseLength = 6; // "Vector"
constexpr int32_t kDefinitionNotFound = 2131;

// Sandbox types that count as trusted: local-trusted, runtime, application.
bool isTrustedSandboxType(int32_t type)
{
    return type == 3 || type == 4 || type == 5;
}

} // namespace

bool PlayerToplevel::isVectorName(String* text)
{
    const int32_t length = text->length();
    // The length test comes first, so the last character exists when it is read. The opening may
    // stand anywhere in the text, which lets a qualified vector name through.
    return length >= kMinVectorNameLength && text->charCodeAt(length - 1) == '>'
        && text->indexOfLatin1(kVectorOpen, kVectorOpenLength, 0, length) >= 0;
}

PlayerToplevel::QualifiedName PlayerToplevel::parseQualifiedName(String* text)
{
    TvmCore* core = this->core();
    const int32_t length = text->length();
    int32_t separator = -1;
    int32_t nameStart = 0;
    // Searching backwards finds the last pair of colons. It starts at length - 2 because each step
    // also reads the next character, and texts of one character or none skip the loop. For a.b::C
    // the separator is 3 and the name starts at 5.
    for (int32_t i = length - 2; i >= 0; --i)
        if (text->charCodeAt(i) == ':' && text->charCodeAt(i + 1) == ':') {
            separator = i;
            nameStart = i + 2;
            break;
        }
    // Dots count only when there is no double colon, so a URI before one may contain dots. For
    // a.b.C the separator is 3 and the name starts at 4.
    if (separator < 0)
        for (int32_t i = length - 1; i >= 0; --i)
            if (text->charCodeAt(i) == '.') {
                separator = i;
                nameStart = i + 1;
                break;
            }
    if (separator < 0)
        return { publicNamespace(), core->internString(text) };
    String* uri = core->internString(text->substring(0, separator));
    Namespace* ns = core->internNamespace(core->newNamespaceOfKind(uri, Namespace::kPublic));
    // The namespace is taken in the API version current at the time of the call, so the same text
    // can be split into a different namespace under another version.
    ns = core->getVersionedNamespace(ns, core->currentApiVersion());
    return { ns, core->internString(text->substring(nameStart, length)) };
}

// Can still answer null, when no environment is given and no code context has been set; callers
// test for that.
DomainEnv* PlayerToplevel::lookupEnv(DomainEnv* env)
{
    if (env)
        return env;
    return m_codeContext ? m_codeContext->domainEnv() : nullptr;
}

Atom PlayerToplevel::getDefinitionByName(DomainEnv* env, String* name)
{
    if (!name)
        throwArgumentErrorName(errors::kError1507, "name");
    // Without running code an overflow still needs a toplevel to raise in.
    TvmCore* core = this->core();
    // A limit of 0 means it has not been set up yet, and the stack check at the start of
    // definitionIn needs it.
    if (core->stackLimit() == 0)
        core->initStackLimit();
    // With no code running, the content's own context is made current for the lookup, so script
    // initialisers and errors raised on the way have one. The guard holds it until the lookup is
    // over.
    if (!core->currentCodeContext() && m_codeContext) {
        CodeContextFrameGuard frame(core, m_codeContext);
        return definitionIn(lookupEnv(env), name);
    }
    return definitionIn(lookupEnv(env), name);
}

// Resolves plain names through the script that defines them and vector names by recursion on the
// element type. Vector.<Vector.<int>> has 21 characters; its element is characters 8 to 19,
// Vector.<int>, whose own element is int.
Atom PlayerToplevel::definitionIn(DomainEnv* env, String* name)
{
    // A name made by script may nest vectors without bound: each level is
    // one native frame, so each checks the stack.
    core()->stackCheck(nullptr);
    if (isVectorName(name)) {
        const int32_t length = name->length();
        // The first opening is the outermost one, so everything between it and the final bracket
        // is the element type, nested vectors included.
        const int32_t open = name->indexOfLatin1(kVectorOpen, kVectorOpenLength, 0, length);
        Atom base;
        // An unqualified Vector is the builtin class without any lookup. Otherwise the base is
        // looked up as a name: in a.b::Vector.<int> the opening is at 5, and the first 11
        // characters give a.b::Vector.
        if (open == 0)
            base = builtinClass(builtinlib::classes::Vector)->toAtom();
        else
            base = definitionIn(env, name->substring(0, open + kVectorBaseLength));
        Atom element[1] = { definitionIn(env, name->substring(open + kVectorOpenLength, length - 1)) };
        // Tested after the element was resolved, so an error in the element type is raised before
        // this one.
        if (!atomIsObject(base))
            raiseBuiltinError(kClassReferenceError, kDefinitionNotFound, name);
        return atomPointer<ScriptObject>(base)->applyTypeArgs(1, element);
    }
    const QualifiedName qualified = parseQualifiedName(name);
    const Multiname multiname(qualified.ns, qualified.name);
    MethodEnv* script = env ? DefinitionLookup::findScriptEnvByMultiname(env, multiname) : nullptr;
    // A missing environment, a missing definition and an ambiguous one all give the same error.
    // The ambiguity test has to come before the script is used.
    if (!script || DefinitionLookup::isAmbiguous(script))
        raiseBuiltinError(kClassReferenceError, kDefinitionNotFound, multinameText(&multiname));
    // The initialiser must have run before the property is read, since it is what puts the class
    // into the global. An error it raises passes on to the caller.
    ScriptObject* global = ScriptEnvironment::ensureInitialized(script);
    return getProperty(global->toAtom(), &multiname, global->vtable());
}

// True when the lookup finishes without an error. It is a full lookup, so asking may run the
// defining script's initialiser, and an error raised there answers false as well.
bool PlayerToplevel::hasDefinition(DomainEnv* env, String* name)
{
    return runCatchingErrors(core(), [&] { getDefinitionByName(env, name); });
}

ClassClosure* PlayerToplevel::getClassByName(String* name, DomainEnv* env)
{
    // The running code's domain is preferred. With no code running, env stays null and the lookup
    // falls back to the toplevel's own content.
    if (!env)
        if (CodeContext* running = core()->currentCodeContext())
            env = running->domainEnv();
    const Atom value = getDefinitionByName(env, name);
    ClassClosure* found = atomIsObject(value) ? ClassClosure::fromAtom(value) : nullptr;
    // A class closure without an instance vtable is refused just like a value that is no class.
    // The name is split again only to name it in the error.
    if (!found || !found->ivtable()) {
        const QualifiedName qualified = parseQualifiedName(name);
        const Multiname multiname(qualified.ns, qualified.name);
        throwReferenceError(errors::kError1014, &multiname);
    }
    return found;
}

// Runs no script and reports a missing or ambiguous definition as null. Both out parameters are
// filled in either case. The text is taken as a plain qualified name, so vector forms are not
// expanded, and it must not be null.
MethodEnv* PlayerToplevel::symbolClassScript(String* name, DomainEnv** env, QualifiedName* qualified)
{
    *env = lookupEnv(nullptr);
    *qualified = parseQualifiedName(name);
    const Multiname multiname(qualified->ns, qualified->name);
    MethodEnv* script = *env ? DefinitionLookup::findScriptEnvByMultiname(*env, multiname) : nullptr;
    return script && !DefinitionLookup::isAmbiguous(script) ? script : nullptr;
}

// The script must be a real one, already cleared of ambiguity. Its initialiser may run here, and
// what that throws passes through; a value that is not a usable class gives null, leaving the
// choice of error to the caller.
ClassClosure* PlayerToplevel::classOfScript(MethodEnv* script, const Multiname& name)
{
    ScriptObject* global = ScriptEnvironment::ensureInitialized(script);
    const Atom value = global ? getProperty(global->toAtom(), &name, global->vtable()) : kUndefinedAtom;
    ClassClosure* found = atomIsObject(value) ? ClassClosure::fromAtom(value) : nullptr;
    return found && found->ivtable() ? found : nullptr;
}

ClassClosure* PlayerToplevel::findSymbolClass(String* name)
{
    DomainEnv* env = nullptr;
    QualifiedName qualified {};
    MethodEnv* script = symbolClassScript(name, &env, &qualified);
    ClassClosure* found = script ? classOfScript(script, Multiname(qualified.ns, qualified.name)) : nullptr;
    // No script, an ambiguous name and a definition that is no class all end here.
    if (!found)
        throwReferenceError(errors::kError1065, name);
    return found;
}

MethodEnv* PlayerToplevel::findUnmadeSymbolClass(String* name, const Traits** instanceTraits)
{
    DomainEnv* env = nullptr;
    QualifiedName qualified {};
    MethodEnv* script = symbolClassScript(name, &env, &qualified);
    // A script that already has a global has been started, so there is nothing left to postpone.
    if (!script || ScriptEnvironment::global(script))
        return nullptr;
    // A movie's own script may do anything when it runs (a class that
    // registers itself, a trace): it runs at the tag, as it always has. A
    // program library's initialiser only makes its classes, so running it
    // later shows nowhere.
    if (script->method()->isBytecode())
        return nullptr;
    // The domain names the class's Traits from the block's parse: nothing
    // runs to find them.
    Traits* traits = DefinitionLookup::findTraitsInDomain(env->domain(), qualified.name, qualified.ns, true);
    // The domain search may find Traits of that name from another block. Only those from the
    // script's own pool describe the class this script will make. The out parameter is written
    // only after this test.
    if (!traits || traits->pool() != script->method()->pool())
        return nullptr;
    *instanceTraits = traits;
    return script;
}

// Completes what findUnmadeSymbolClass put off and takes the script and Traits it returned. The
// name is rebuilt from the Traits, so callers need not keep the text.
ClassClosure* PlayerToplevel::makeSymbolClass(MethodEnv* script, const Traits* instanceTraits)
{
    const Multiname name(instanceTraits->ns(), instanceTraits->name());
    ClassClosure* found = classOfScript(script, name);
    // The class in the global must be the very one the Traits promised, because callers may have
    // relied on them before the class existed.
    if (!found || found->instanceTraits() != instanceTraits)
        throwReferenceError(errors::kError1065, &name);
    return found;
}

Atom PlayerToplevel::getQualifiedDefinitionNames(DomainEnv* env)
{
    env = lookupEnv(env);
    auto* vectorClass = static_cast<VectorClass*>(builtinClass(builtinlib::classes::Vector));
    auto* names = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(builtinClass(builtinlib::classes::String), 0));
    // Without a domain the answer is an empty vector, not an error.
    if (!env)
        return names->toAtom();
    TvmCore* core = this->core();
    MultinameHashtable* scripts = env->domain()->scripts();
    // Index 0 both starts the walk and marks its end, so it is never an entry.
    for (uint32_t i = scripts->nextIndex(0); i != 0; i = scripts->nextIndex(i)) {
        auto* name = const_cast<String*>(scripts->keyAt(i));
        const Namespace* ns = scripts->namespaceAt(i);
        String* uri = ns ? ns->uri() : nullptr;
        String* text = name;
        // A class C with URI a.b is listed as a.b::C, and one with an empty or missing URI as
        // plain C. A name defined in two namespaces has two entries.
        if (uri && !uri->isEmpty())
            text = core->concatStrings(core->concatStrings(uri, core->internStringLatin1("::")), name);
        Atom value[1] = { text->toAtom() };
        names->push(value, 1);
    }
    return names->toAtom();
}

bool PlayerToplevel::isTrustedSandbox()
{
    // Without running code this raises SecurityError 2000 and does not answer false.
    SecurityContext* context = currentSecurityContext();
    return isTrustedSandboxType(context->sandboxType());
}

} // namespace tvmplus
