// player/movie/natives/LoaderContextBodies.cpp: the script halves of
// LoaderContext and JPEGLoaderContext: their constructors' defaults and
// allowLoadBytesCodeExecution, which is allowCodeImport under another name.
#include "gen/platform/ImageDecodingPolicy.h"
#include "gen/platform/JPEGLoaderContext.h"
#include "gen/platform/LoaderContext.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

using ContextSlots = platformlib::LoaderContextSlotsAccess<>;

// The sandbox Security.APPLICATION names.
constexpr int32_t kApplicationSandbox = 5;

// Judges the code that is running now, not the context object. Without a code context or a
// security context the answer is false, which leaves code import allowed in the constructor below.
bool callerInApplicationSandbox(TvmCore* core)
{
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    SecurityContext* caller = context ? context->securityContext() : nullptr;
    return caller && caller->sandboxType() == kApplicationSandbox;
}

} // namespace

void LoaderContext_construct(ScriptObject* self, bool p_checkPolicyFile,
    ApplicationDomainObject* p_applicationDomain, SecurityDomainObject* p_securityDomain, MethodEnv* env)
{
    BodyScope s(env);
    ContextSlots slots(self);
    // The slot is null before the base constructor runs, so anything that reads it during that
    // call finds null.
    slots.setParameters(kNullObjectAtom);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    slots.setCheckPolicyFile(p_checkPolicyFile);
    slots.setApplicationDomain(p_applicationDomain);
    slots.setSecurityDomain(p_securityDomain);
    // The requested parent and the parameters are not constructor arguments; script sets them on
    // the finished context.
    slots.setRequestedContentParent(nullptr);
    slots.setParameters(kNullObjectAtom);
    ClassClosure* policy = platformlib::ImageDecodingPolicy_class(s.toplevel());
    // Loader_load refuses a context whose policy is empty, so this default is what lets an
    // untouched context pass.
    slots.setImageDecodingPolicy(platformlib::ImageDecodingPolicyClassSlotsAccess<>(policy).ON_DEMAND());
    // Application content imports no code unless it asks to.
    slots.setAllowCodeImport(!callerInApplicationSandbox(s.core()));
}

bool LoaderContext_get_allowLoadBytesCodeExecution(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return ContextSlots(self).allowCodeImport();
}

void LoaderContext_set_allowLoadBytesCodeExecution(ScriptObject* self, bool p_value, MethodEnv* env)
{
    BodyScope s(env);
    // Writes the same slot as allowCodeImport, so whichever name was set last decides.
    ContextSlots(self).setAllowCodeImport(p_value);
}

void JPEGLoaderContext_construct(ScriptObject* self, double p_deblockingFilter, bool p_checkPolicyFile,
    ApplicationDomainObject* p_applicationDomain, SecurityDomainObject* p_securityDomain, MethodEnv* env)
{
    BodyScope s(env);
    // Slot 0 is the receiver and three arguments follow, hence the count of 3. A null domain has
    // no object to take an atom from, so it is passed as the null atom.
    Atom argv[4] = { self->toAtom(), s.atom(p_checkPolicyFile),
        p_applicationDomain ? p_applicationDomain->toAtom() : kNullObjectAtom,
        p_securityDomain ? p_securityDomain->toAtom() : kNullObjectAtom };
    callSuperConstructor(env, self->toAtom(), 3, argv);
    // The base constructor has set the shared slots by now; only the filter belongs to this class,
    // and it is stored without a range check.
    platformlib::JPEGLoaderContextSlotsAccess<>(self).setDeblockingFilter(p_deblockingFilter);
}

} // namespace tvmplus
