// platform/api/stubs/tests/StandInClassesTest.cpp: the classes this device
// answers without a service, as script meets them: accessibility that is
// never active, printing that is never supported, automation actions that
// are never delivered, captures that never happen, and the remote
// notification event's script half, and XML signatures never validated.
#include "gen/platform/Accessibility.h"
#include "gen/platform/AccessibilityImplementation.h"
#include "gen/platform/ActionGenerator.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/PrintJob.h"
#include "gen/platform/PrintJobOptions.h"
#include "gen/platform/StageCapture.h"
#include "gen/platform/StageCaptureEvent.h"
#include "gen/platform/XMLSignatureValidator.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cmath>
#include <functional>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

class StandInClassesTest : public RaisingFixture {
protected:
    StandInClassesTest()
        : frame(core(), toplevel->codeContext())
    {
    }
    // Null and undefined are answered before the script conversion runs; any other value takes the
    // text script would see, so false gives "false" and 12.5 gives "12.5". A null reference and
    // the string "null" look the same in the result.
    std::string text(Atom value)
    {
        if (atomIsNull(value))
            return "null";
        if (value == kUndefinedAtom)
            return "undefined";
        return textOf(core()->atomToString(value));
    }
    std::string field(ScriptObject* object, const char* name) { return text(read(object, name)); }
    // Assigns through the public property path, as a script assignment does, so a native setter
    // runs and may throw. A test that expects a refusal therefore wraps the call in thrown.
    void write(ScriptObject* object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object->toAtom(), str(name), value);
    }
    // "<error class> <id>: <message>" of what work threw, or "" when it
    // threw nothing.
    std::string thrown(const std::function<void()>& work)
    {
        // Catches script errors alone; any other C++ exception passes through and fails the test.
        try {
            work();
        } catch (const ScriptException& e) {
            // Script can throw a value that is no object, so the atom is checked before it is used
            // as an object pointer. The class text is then cut after its last "::": in
            // "a.b::IOError" that stands at index 3, so five characters go and "IOError" remains.
            std::string type = atomIsObject(e.atom())
                ? textOf(toplevel->traitsText(atomPointer<ScriptObject>(e.atom())->vtable()->traits()))
                : "(no object)";
            // The class's own name, without its package.
            if (const size_t colons = type.rfind("::"); colons != std::string::npos)
                type.erase(0, colons + 2);
            return type + " " + std::to_string(errorIdOf(e)) + ": " + messageOf(e);
        }
        return "";
    }

    // Keeps the toplevel's code context current for the whole test body. As a member of the
    // derived fixture it is destroyed before the base, so the frame is left while the core still
    // exists.
    CodeContextFrameGuard frame;
};

TEST_F(StandInClassesTest, AccessibilityIsNeverActiveAndRefusesEvents)
{
    // These members are static in script, so the class closure itself is the object that is read
    // and called.
    ClassClosure* accessibility = platformClass(classes::Accessibility);
    EXPECT_EQ(field(accessibility, "active"), "false");
    // Both ways in must give this same error: updateProperties, called by name, and sendEvent,
    // called by its dispatch id.
    const std::string refused
        = "IllegalOperationError 2014: Error #2014: Feature is not available at this time.";
    EXPECT_EQ(thrown([&] { toplevel->callPublicMethod(accessibility, str("updateProperties")); }), refused);
    ScriptObject* shape = make(classes::Shape);
    EXPECT_EQ(thrown([&] {
        callByDispatchId(toplevel, accessibility, platformlib::AccessibilityDispatch::class_sendEvent,
            shape->toAtom(), intToAtom(0), intToAtom(0x8005));
    }),
        refused);

    // A worker's player has nothing to update.
    CorePlayer mainPlayer(core()->gc());
    // Setting a primordial player makes this player count as a worker's. The same updateProperties
    // call that was refused above now returns quietly, while active still reads false.
    player()->setPrimordialPlayer(&mainPlayer);
    EXPECT_EQ(thrown([&] { toplevel->callPublicMethod(accessibility, str("updateProperties")); }), "");
    EXPECT_EQ(field(accessibility, "active"), "false");
    // mainPlayer is a local and the fixture's player outlives it, so the pointer is cleared before
    // the test ends. The expectations above do not stop the test on failure, so this line is
    // reached even when one of them fails.
    player()->setPrimordialPlayer(nullptr);
}

TEST_F(StandInClassesTest, TheDefaultImplementationAnswersNothingButItsTwoRequiredMethods)
{
    using Dispatch = platformlib::AccessibilityImplementationDispatch;
    ScriptObject* implementation = make(classes::AccessibilityImplementation);
    EXPECT_EQ(field(implementation, "stub"), "false");
    EXPECT_EQ(field(implementation, "errno"), "0");
    // The role and state defaults throw, each with its own id and with the method's name in the
    // text, so the whole message is compared to tell the two apart.
    EXPECT_EQ(
        thrown([&] { callByDispatchId(toplevel, implementation, Dispatch::get_accRole, intToAtom(0)); }),
        "Error 2143: Error #2143: AccessibilityImplementation.get_accRole() must be overridden from its "
        "default.");
    EXPECT_EQ(
        thrown([&] { callByDispatchId(toplevel, implementation, Dispatch::get_accState, intToAtom(1)); }),
        "Error 2144: Error #2144: AccessibilityImplementation.get_accState() must be overridden from its "
        "default.");
    // The other defaults return plain values: null for objects and texts, 0 for the focus. They
    // are called outside thrown, so an error from one of them would end the test.
    EXPECT_EQ(text(callByDispatchId(toplevel, implementation, Dispatch::get_accName, intToAtom(0))), "null");
    EXPECT_EQ(text(callByDispatchId(toplevel, implementation, Dispatch::accLocation, intToAtom(0))), "null");
    EXPECT_EQ(text(callByDispatchId(toplevel, implementation, Dispatch::get_accFocus)), "0");
    EXPECT_EQ(text(callByDispatchId(toplevel, implementation, Dispatch::getChildIDArray)), "null");
    // The selection is looked up by name, under the ordinary rules: this
    // sealed class has no such property.
    EXPECT_EQ(thrown([&] {
        // This one does reach an error, from the failed property lookup. "ReferenceError 1069" is
        // 14 + 1 + 4 = 19 characters, so the cut keeps class and id and drops the message.
        callByDispatchId(toplevel, implementation, Dispatch::get_selectionAnchorIndex);
    }).substr(0, 19),
        "ReferenceError 1069");

    ScriptObject* properties = make(classes::AccessibilityProperties);
    for (const char* name : { "name", "description", "shortcut" })
        EXPECT_EQ(read(properties, name), str("")->toAtom()) << name;
    for (const char* name : { "silent", "forceSimple", "noAutoLabeling" })
        EXPECT_EQ(field(properties, name), "false") << name;
}

TEST_F(StandInClassesTest, APrintJobKeepsItsTextsAndRefusesEveryStep)
{
    using Dispatch = platformlib::PrintJobDispatch;
    ClassClosure* printJobs = platformClass(classes::PrintJob);
    // Reads on the class, not on a job: support, activity and the printer list belong to PrintJob
    // as a whole.
    for (const char* name : { "isSupported", "active", "supportsPageSetupDialog" })
        EXPECT_EQ(field(printJobs, name), "false") << name;
    EXPECT_EQ(field(printJobs, "printers"), "null");

    ScriptObject* job = make(classes::PrintJob);
    for (const char* name : { "jobName", "printer", "orientation", "paperArea", "printableArea" })
        EXPECT_EQ(field(job, name), "null") << name;
    write(job, "jobName", str("Scoops")->toAtom());
    // The write to copies is accepted without an error but has no effect: the loop below reads
    // copies as 0, not 4. The job name written just before it is kept.
    write(job, "copies", intToAtom(4));
    EXPECT_EQ(field(job, "jobName"), "Scoops");
    for (const char* name : { "copies", "firstPage", "lastPage", "pageWidth", "pageHeight", "paperWidth",
             "paperHeight", "maxPixelsPerInch" })
        EXPECT_EQ(field(job, name), "0") << name;
    EXPECT_EQ(field(job, "isColor"), "false");

    // A real display object, so that addPage is refused for the missing printing and not for a
    // null argument.
    ScriptObject* page = make(classes::Sprite);
    // One row for each step with the exact error it must give. The steps run in order on one job,
    // yet none depends on another's outcome: addPage still reports 2057 after start has failed,
    // and terminate returns quietly although nothing was started. The lambdas hold job and page by
    // reference, so both must stay in scope until the loop is done.
    const struct {
        const char* step;
        std::function<void()> call;
        const char* error;
    } steps[] = {
        { "start", [&] { callByDispatchId(toplevel, job, Dispatch::start); },
            "IOError 2055: Error #2055: The print job could not be started." },
        { "start2", [&] { callByDispatchId(toplevel, job, Dispatch::start2, kNullObjectAtom, kFalseAtom); },
            "IOError 2055: Error #2055: The print job could not be started." },
        { "addPage", [&] { callByDispatchId(toplevel, job, Dispatch::addPage, page->toAtom()); },
            "IOError 2057: Error #2057: The page could not be added to the print job." },
        { "send", [&] { callByDispatchId(toplevel, job, Dispatch::send); },
            "IOError 2056: Error #2056: The print job could not be sent to the printer." },
        { "showPageSetupDialog", [&] { callByDispatchId(toplevel, job, Dispatch::showPageSetupDialog); },
            "IllegalOperationError 2037: Error #2037: Functions called in incorrect sequence, or earlier "
            "call "
            "was unsuccessful." },
        { "terminate", [&] { callByDispatchId(toplevel, job, Dispatch::terminate); }, "" },
    };
    for (const auto& step : steps)
        EXPECT_EQ(thrown(step.call), step.error) << step.step;
}

TEST_F(StandInClassesTest, PrintOptionsAcceptOnlyThePrintMethodsButKeepWhatTheyAreGiven)
{
    ScriptObject* options = make(classes::PrintJobOptions);
    // The default is NaN, which is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(core()->atomToNumber(read(options, "pixelsPerInch"))));
    EXPECT_EQ(field(options, "printAsBitmap"), "false");
    EXPECT_EQ(field(options, "printMethod"), "null");
    EXPECT_EQ(field(make(classes::PrintJobOptions, { kTrueAtom }), "printAsBitmap"), "true");
    // Each accepted value is written over the one before, so the read after it shows that this
    // write took effect.
    for (const char* accepted : { "bitmap", "vector", "auto" }) {
        EXPECT_EQ(thrown([&] { write(options, "printMethod", str(accepted)->toAtom()); }), "") << accepted;
        EXPECT_EQ(field(options, "printMethod"), accepted);
    }
    EXPECT_EQ(thrown([&] { write(options, "printMethod", str("ink")->toAtom()); }),
        "ArgumentError 2008: Error #2008: Parameter printMethod must be one of the accepted values.");
    // The setter stores the value even though it throws: the getter answers "ink", not the "auto"
    // that the loop left there.
    EXPECT_EQ(field(options, "printMethod"), "ink");
    // Null is refused with the same id as an unknown word. "ArgumentError 2008" is 13 + 1 + 4 = 18
    // characters.
    EXPECT_EQ(
        thrown([&] { write(options, "printMethod", kNullObjectAtom); }).substr(0, 18), "ArgumentError 2008");

    ScriptObject* ui = make(classes::PrintUIOptions);
    // Three reads joined into one text: "0", "0" and "false" give "00false".
    EXPECT_EQ(field(ui, "minPage") + field(ui, "maxPage") + field(ui, "disablePageRange"), "00false");
}

TEST_F(StandInClassesTest, AutomationKeepsItsActionsAndDeliversNone)
{
    ScriptObject* bare = make(classes::AutomationAction);
    EXPECT_EQ(read(bare, "type"), str("")->toAtom());
    ScriptObject* mouse = make(classes::MouseAutomationAction, { str("mouseDown")->toAtom() });
    EXPECT_EQ(field(mouse, "type") + " " + field(mouse, "stageX") + " " + field(mouse, "stageY") + " "
            + field(mouse, "delta"),
        "mouseDown 0 0 0");
    // The arguments are type, stageX, stageY and delta. The fraction in 1.5 and the sign of -3
    // must both survive, so no field may be narrowed to an unsigned or whole number.
    ScriptObject* wheel = make(classes::MouseAutomationAction,
        { str("mouseWheel")->toAtom(), core()->doubleToAtom(1.5), intToAtom(2), intToAtom(-3) });
    EXPECT_EQ(
        field(wheel, "stageX") + " " + field(wheel, "stageY") + " " + field(wheel, "delta"), "1.5 2 -3");
    ScriptObject* key = make(classes::KeyboardAutomationAction, { str("keyUp")->toAtom(), intToAtom(65) });
    EXPECT_EQ(field(key, "type") + " " + field(key, "keyCode"), "keyUp 65");

    ScriptObject* generator = make(classes::ActionGenerator);
    ArrayObject* actions = arrayClassOf(toplevel)->newArray();
    actions->push(mouse->toAtom());
    EXPECT_EQ(thrown([&] {
        // Both entry points are tried, the list and the single action, and both must return
        // without an error.
        callByDispatchId(
            toplevel, generator, platformlib::ActionGeneratorDispatch::generateActions, actions->toAtom());
        callByDispatchId(
            toplevel, generator, platformlib::ActionGeneratorDispatch::generateAction, key->toAtom());
    }),
        "");
    // The caller's Array still holds its one action, so generateActions does not empty the list it
    // is given.
    EXPECT_EQ(actions->getLength(), 1u);

    ClassClosure* configuration = platformClass(classes::Configuration);
    EXPECT_EQ(read(configuration, "testAutomationConfiguration"), str("")->toAtom()) << "no platform globals";
    // The write raises nothing and is dropped: the read below gives null, not "tablet".
    write(configuration, "deviceConfiguration", str("tablet")->toAtom());
    EXPECT_EQ(field(configuration, "deviceConfiguration"), "null");
}

TEST_F(StandInClassesTest, StageCaptureNeverCapturesAndItsEventKeepsWhatItIsMadeWith)
{
    ScriptObject* event = make(classes::StageCaptureEvent, { str("capture")->toAtom() });
    EXPECT_EQ(read(event, "url"), str("")->toAtom());
    EXPECT_EQ(field(event, "checksum") + " " + field(event, "pts"), "0 0");
    // After the type come bubbles, cancelable, url, checksum and pts. Every one is given a value
    // here, so that the clone below can be checked field by field.
    ScriptObject* stamped = make(classes::StageCaptureEvent,
        { str("capture")->toAtom(), kTrueAtom, kFalseAtom, str("shot.png")->toAtom(), intToAtom(77),
            core()->doubleToAtom(12.5) });
    EXPECT_EQ(field(stamped, "pts"), "12.5");
    auto* copy = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, stamped, platformlib::StageCaptureEventDispatch::clone));
    // The clone carries url, checksum and bubbles but not pts: the 12.5 of the stamped event reads
    // 0 in its copy.
    EXPECT_EQ(field(copy, "url") + " " + field(copy, "checksum") + " " + field(copy, "pts") + " "
            + field(copy, "bubbles"),
        "shot.png 77 0 true");
    // The printed form leaves pts out too, and shows phase 2 although the event was not
    // dispatched.
    EXPECT_EQ(text(toplevel->callPublicMethod(stamped, str("toString"))),
        "[StageCaptureEvent type=\"capture\" bubbles=true cancelable=false eventPhase=2 url=\"shot.png\" "
        "checksum=77]");

    EventDispatcherObject* capture = static_cast<EventDispatcherObject*>(make(classes::StageCapture));
    // The listener goes in before anything is called, so an event raised by cancel, capture or
    // captureBitmapData would show up in log.
    callByDispatchId(toplevel, capture, platformlib::EventDispatcherDispatch::addEventListener,
        str("capture")->toAtom(), logging("capture")->toAtom());
    // These three writes are accepted and forgotten: capturePTS reads 0 again instead of 5, and
    // the clip rectangle and the file name read null.
    write(capture, "capturePTS", intToAtom(5));
    write(capture, "clipRect", make(classes::Rectangle)->toAtom());
    write(capture, "fileNameBase", str("shot")->toAtom());
    toplevel->callPublicMethod(capture, str("cancel"));
    callByDispatchId(toplevel, capture, platformlib::StageCaptureDispatch::capture, str("current")->toAtom());
    EXPECT_EQ(field(capture, "capturePTS"), "0");
    for (const char* name : { "clipRect", "fileNameBase", "captureSource" })
        EXPECT_EQ(field(capture, name), "null") << name;
    EXPECT_EQ(text(toplevel->callPublicMethod(capture, str("captureBitmapData"))), "null");
    EXPECT_EQ(log, "") << "no capture event";
}

TEST_F(StandInClassesTest, ARemoteNotificationEventOfOnlyATypeCarriesNothing)
{
    ScriptObject* bare = make(classes::RemoteNotificationEvent, { str("notification")->toAtom() });
    EXPECT_EQ(field(bare, "data") + " " + field(bare, "tokenId") + " " + field(bare, "type"),
        "null null notification");
    ScriptObject* payload = make(classes::AccessibilityProperties);
    // The arguments are type, bubbles, cancelable, data and tokenId. Any object will do as the
    // data; comparing atoms below shows that the event hands back this very object and not a copy.
    ScriptObject* token = make(classes::RemoteNotificationEvent,
        { str("token")->toAtom(), kFalseAtom, kFalseAtom, payload->toAtom(), str("ab12")->toAtom() });
    EXPECT_EQ(read(token, "data"), payload->toAtom());
    EXPECT_EQ(field(token, "tokenId"), "ab12");
    ClassClosure* styles = platformClass(classes::NotificationStyle);
    EXPECT_EQ(field(styles, "ALERT") + field(styles, "SOUND") + field(styles, "BADGE"), "alertsoundbadge");
}

TEST_F(StandInClassesTest, AnXmlSignatureValidatorVerifiesNothingAndKeepsItsSettings)
{
    using Dispatch = platformlib::XMLSignatureValidatorDispatch;
    EXPECT_EQ(field(platformClass(classes::XMLSignatureValidator), "isSupported"), "false");
    EXPECT_EQ(field(platformClass(classes::SignatureStatus), "UNKNOWN"), "unknown");
    // The constant's text has an "Info" that its name lacks, so it cannot be worked out from the
    // name and is pinned here.
    EXPECT_EQ(field(platformClass(classes::RevocationCheckSettings), "REQUIRED_IF_AVAILABLE"),
        "requiredIfInfoAvailable");
    ScriptObject* validator = make(classes::XMLSignatureValidator);
    EXPECT_EQ(field(validator, "revocationCheckSetting"), "null");
    EXPECT_EQ(field(validator, "useSystemTrustStore"), "false");
    EXPECT_EQ(field(validator, "uriDereferencer"), "null");
    for (const char* name : { "signerDN", "signerCN", "signerExtendedKeyUsages", "signerTrustSettings" })
        EXPECT_EQ(field(validator, name), "null") << name;
    // Any text reads back as it was set, an enumeration's or not.
    for (const char* value : { "never", "sometimes" }) {
        write(validator, "referencesValidationSetting", str(value)->toAtom());
        EXPECT_EQ(field(validator, "referencesValidationSetting"), value);
    }
    write(validator, "useSystemTrustStore", kTrueAtom);
    EXPECT_EQ(field(validator, "useSystemTrustStore"), "true");
    // verify does nothing and leaves every status unknown.
    EXPECT_EQ(thrown([&] { callByDispatchId(toplevel, validator, Dispatch::verify, kNullObjectAtom); }), "");
    // These four are read after verify, so they also show that the call did not move a status away
    // from its starting text.
    for (const char* name : { "validityStatus", "identityStatus", "digestStatus", "referencesStatus" })
        EXPECT_EQ(field(validator, name), "unknown") << name;
    // A stored object that is no dereferencer fails the getter's coercion.
    callByDispatchId(toplevel, validator, Dispatch::setStubProperty, str("uriDereferencer")->toAtom(),
        make(classes::Sprite)->toAtom());
    // setStubProperty stores the Sprite under the name without checking its type, so the call
    // above passes and the error comes at this read. "TypeError 1034" is 9 + 1 + 4 = 14
    // characters.
    EXPECT_EQ(thrown([&] { read(validator, "uriDereferencer"); }).substr(0, 14), "TypeError 1034");
}

} // namespace
} // namespace tvmplus::player_vm_test
