// player/movie/natives/tests/LoaderContextTest.cpp: the loader-context
// classes' defaults and the checks a Loader makes of a context: requested
// parent, parameters, and the bytes-load rules in their order.
#include <functional>
#include <string>

#include "gen/platform/JPEGLoaderContext.h"
#include "gen/platform/LoaderContext.h"
#include "gen/platform/SecurityDomain.h"
#include "gen/platform/Sprite.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/domains/SecurityDomainObject.h"
#include "player/movie/natives/LoaderContextChecks.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::player_vm_test {
namespace {

using platformlib::LoaderContextDispatch;
using Slots = platformlib::LoaderContextSlotsAccess<>;

// The two sandbox values that the defaults test compares: a context made under 0 is expected to
// start with allowCodeImport true, one made under 5 with it false.
constexpr int32_t kRemoteSandbox = 0;
constexpr int32_t kApplicationSandbox = 5;

// isTheLoader captures nothing, so the object it matches has to sit here. One test sets it and
// puts it back to null when done.
ScriptObject* g_loader = nullptr;
// Answers by identity, which lets a plain Sprite play the Loader in the parent check without a
// Loader being made.
bool isTheLoader(ScriptObject* object)
{
    return object == g_loader;
}

class LoaderContextTest : public RaisingFixture {
protected:
    // Constructs with an argument count of 0, so the slots hold the class's own defaults. The
    // count leaves out argv[0], which is the receiver's place.
    ScriptObject* newContext()
    {
        Atom argv[1] = { kUndefinedAtom };
        return hold(atomPointer<ScriptObject>(platformlib::LoaderContext_new(toplevel, 0, argv)));
    }
    ScriptObject* newObject() { return hold(ObjectCreators::current()->newObject(toplevel)); }
    // The same security context that runs once a test guards toplevel's code context, so a sandbox
    // set on it is the calling code's sandbox.
    SecurityContext* caller() { return toplevel->codeContext()->securityContext(); }
    // A domain object owned by context.
    ApplicationDomainObject* domainOf(SecurityContext* context)
    {
        // The environment is toplevel's in either case; only the context and its domain record
        // vary, so a stranger's domain differs from the caller's in its owner alone.
        return hold(ApplicationDomainObject::wrap(
            toplevel, toplevel->codeContext()->domainEnv(), toplevel, context, context->getDomainRecord(0)));
    }
};

TEST_F(LoaderContextTest, DefaultsFollowTheCallersSandbox)
{
    const struct {
        int32_t sandbox;
        bool allowCodeImport;
    } cases[] = { { kApplicationSandbox, false }, { kRemoteSandbox, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sandbox);
        // Must come before newContext, because the constructor's default depends on the sandbox.
        // Both rows change the same caller, so the second also shows that the first row's answer
        // is not remembered.
        caller()->setSandboxType(c.sandbox);
        CodeContextFrameGuard running(core(), toplevel->codeContext());
        ScriptObject* context = newContext();
        Slots slots(context);
        EXPECT_EQ(textOf(slots.imageDecodingPolicy()), "onDemand");
        EXPECT_EQ(slots.parameters(), kNullObjectAtom);
        EXPECT_EQ(slots.allowCodeImport(), c.allowCodeImport);
        EXPECT_FALSE(slots.checkPolicyFile());
        EXPECT_EQ(slots.applicationDomain(), nullptr);
    }
}

// allowLoadBytesCodeExecution reads and writes allowCodeImport's slot.
TEST_F(LoaderContextTest, CodeExecutionIsTheImportSlot)
{
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    ScriptObject* context = newContext();
    // Each pass crosses both directions. With false, the setter must leave false in the slot; then
    // true is written straight to the slot and the getter must return it. Writing the opposite
    // value keeps the getter from passing on a separately stored copy.
    for (bool value : { false, true }) {
        callByDispatchId(
            toplevel, context, LoaderContextDispatch::allowLoadBytesCodeExecution_set, booleanToAtom(value));
        EXPECT_EQ(Slots(context).allowCodeImport(), value);
        Slots(context).setAllowCodeImport(!value);
        EXPECT_EQ(callByDispatchId(toplevel, context, LoaderContextDispatch::allowLoadBytesCodeExecution_get),
            booleanToAtom(!value));
    }
}

TEST_F(LoaderContextTest, AJPEGContextAddsItsFilterToTheBase)
{
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    // Two counted arguments follow the receiver's place: 0.5 lands in the subclass's filter slot,
    // true in the inherited checkPolicyFile. The decoding policy is not passed and keeps the base
    // default.
    Atom argv[3] = { kUndefinedAtom, core()->doubleToAtom(0.5), kTrueAtom };
    auto* context = hold(atomPointer<ScriptObject>(platformlib::JPEGLoaderContext_new(toplevel, 2, argv)));
    EXPECT_DOUBLE_EQ(platformlib::JPEGLoaderContextSlotsAccess<>(context).deblockingFilter(), 0.5);
    EXPECT_TRUE(Slots(context).checkPolicyFile());
    EXPECT_EQ(textOf(Slots(context).imageDecodingPolicy()), "onDemand");
}

// Callers above QMV 10 have their parameters checked and kept, and may not
// ask for a Loader as parent; older callers' contexts pass unread.
TEST_F(LoaderContextTest, NewerCallersHaveParentAndParametersChecked)
{
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    ScriptObject* numbers = newObject();
    numbers->setAtomProperty(str("count")->toAtom(), intToAtom(3));
    ScriptObject* strings = newObject();
    strings->setAtomProperty(str("name")->toAtom(), str("value")->toAtom());
    // A null string still counts as a string, so this object must be accepted whole.
    strings->setAtomProperty(str("empty")->toAtom(), kNullStringAtom);
    Atom spriteArgs[1] = { kUndefinedAtom };
    g_loader = hold(atomPointer<ScriptObject>(platformlib::Sprite_new(toplevel, 0, spriteArgs)));

    // An error of 0 means nothing is raised. The same numbers object gives 2196 at version 11 and
    // passes at 10, where it is not kept either.
    const struct {
        int version;
        ScriptObject* parameters;
        int32_t parametersError;
        bool kept;
        int32_t parentError;
    } cases[] = {
        { 11, numbers, 2196, false, 2194 },
        { 10, numbers, 0, false, 0 },
        { 11, strings, 0, true, 2194 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ScriptObject* context = newContext();
        // A new info for each row, so parameters kept by one row cannot show up in another.
        LoaderInfoObject* info = hold(LoaderInfoObject::create(toplevel));
        Slots(context).setParameters(c.parameters->toAtom());
        EXPECT_EQ(
            raised([&] { checkContextParameters(toplevel, context, c.version, info); }), c.parametersError);
        EXPECT_EQ(info->contextParameters(), c.kept ? c.parameters : nullptr);

        // Set only after the parameters check, and checked even in the row whose parameters were
        // refused, so the two results stay independent.
        Slots(context).setRequestedContentParent(static_cast<ContainerObject*>(g_loader));
        EXPECT_EQ(
            raised([&] { checkRequestedParent(toplevel, context, c.version, &isTheLoader); }), c.parentError);
    }
    // The global outlives the fixture, and would otherwise point at an object of a finished test.
    g_loader = nullptr;
}

// Each bytes-load rule is met only once those before it hold.
TEST_F(LoaderContextTest, BytesLoadChecksRunInOrder)
{
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    auto* domainClass = platformlib::SecurityDomain_class<SecurityDomainClass>(toplevel);
    SecurityDomainObject* securityDomain = hold(domainClass->getCurrentDomain());
    // Only the address is used, as an identity for the stranger's context that differs from the
    // caller's.
    int otherSite = 0;
    auto* stranger = SecurityContext::create(core()->gc(), &otherSite, 10);
    keep(stranger);

    // Each row mends the fault the row before it reported. The first breaks three rules at once
    // (security domain given, policy check asked, no application domain) and must report 2114;
    // dropping the security domain uncovers 2115, then clearing the policy flag 1507. A domain of
    // another context gives 2112, and the caller's own passes.
    const struct {
        bool withSecurityDomain;
        bool checkPolicyFile;
        bool withDomain;
        bool foreignDomain;
        int32_t error;
    } cases[] = {
        { true, true, false, false, 2114 },
        { false, true, false, false, 2115 },
        { false, false, false, false, 1507 },
        { false, false, true, true, 2112 },
        { false, false, true, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ScriptObject* context = newContext();
        Slots slots(context);
        if (c.withSecurityDomain)
            slots.setSecurityDomain(securityDomain);
        slots.setCheckPolicyFile(c.checkPolicyFile);
        if (c.withDomain)
            slots.setApplicationDomain(domainOf(c.foreignDomain ? stranger : caller()));
        EXPECT_EQ(raised([&] { checkBytesLoadContext(toplevel, context, caller()); }), c.error);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
