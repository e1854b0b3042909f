// platform/ios/player/natives/tests/RemoteNotifierTest.cpp: the subscribe
// options' styles, a notifier's place among the device's notification
// receivers as listeners come and go, and what the device reports reaching
// its listeners as events.
#include "platform/ios/player/natives/RemoteNotifierObject.h"
#include "platform/ios/player/natives/RemoteNotifierSubscribeOptionsObject.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/sensors/DeviceServices.h"
#include "player/sensors/RemoteNotificationSource.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <initializer_list>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Tests the notifier and its options against a real device services hub, with deliveries made by
// hand on the notification source. One CTGlobals serves all the tests in the process, so each
// fixture installs the services while its player is made and releases them at its end. Listeners
// made by logging() write what they receive into one string, which a test compares whole, checking
// order and content together.
CTGlobals& testGlobals()
{
    static CTGlobals globals;
    return globals;
}

// Passed to the base fixture as its player maker, so the services are installed before the player
// exists. The result is a plain CorePlayer, not a CTPlayer.
CorePlayer* makeGlobalsPlayer(VHgc::GC* gc)
{
    DeviceServices::install();
    return new CorePlayer(&testGlobals(), gc);
}

class RemoteNotifierTest : public RaisingFixture {
protected:
    // The frame is built after the base fixture because it needs the core and toplevel made there;
    // it gives the test bodies a code context to run in.
    RemoteNotifierTest()
        : RaisingFixture(&makeGlobalsPlayer)
        , frame(core(), toplevel->codeContext())
    {
    }
    // The globals outlive the fixture, so without this release the receiver list would carry over
    // into the next test.
    ~RemoteNotifierTest() override { testGlobals().releaseDeviceServices(); }

    // This is the same source a notifier fetches through its player's globals, so its pointer can
    // be compared with registry().
    RemoteNotificationSource* source() { return testGlobals().deviceServices()->notificationSource(); }
    RemoteNotifierObject* notifier()
    {
        return static_cast<RemoteNotifierObject*>(make(classes::RemoteNotifier));
    }
    RemoteNotifierSubscribeOptionsObject* options()
    {
        return static_cast<RemoteNotifierSubscribeOptionsObject*>(
            make(classes::RemoteNotifierSubscribeOptions));
    }
    // Adds the texts unfiltered, so unknown styles and repeats reach the setter just as written.
    ScriptObject* strings(std::initializer_list<const char*> texts)
    {
        auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
        auto* vector = static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(toplevel->builtinClass(builtinlib::classes::String), 0));
        for (const char* text : texts) {
            Atom value[1] = { str(text)->toAtom() };
            vector->push(value, 1);
        }
        // The fixture holds the vector because the test keeps only a raw pointer to it.
        return hold(vector);
    }
    std::string joined(ScriptObject* vector)
    {
        // Null gets a text of its own, so a missing list cannot pass for an empty one, which reads
        // "[]".
        if (!vector)
            return "null";
        std::string text;
        const uint32_t count = vector->getLengthProperty();
        // The comma goes before every element but the first: "alert" and "sound" give
        // "[alert,sound]".
        for (uint32_t i = 0; i < count; ++i)
            text += (i ? "," : "") + textOf(core()->atomToString(vector->getUintProperty(i)));
        return "[" + text + "]";
    }
    // Each call makes a separate listener, but all of them append to the same log. An entry is the
    // event's type, its fields and a closing semicolon.
    TestListener* logging()
    {
        return hold(listener([this](EventObject* event) {
            const std::string type = textOf(event->getType());
            log += type;
            const auto field = [&](const char* name) {
                // The fields are read as public properties by name, the way a script would see
                // them, so the event's constructor arguments are checked too.
                const Atom value = toplevel->getPublicProperty(event->toAtom(), str(name));
                // A value that is no string is logged as "null", so a field left unset shows in
                // the comparison.
                return atomIsString(value) ? textOf(core()->atomToString(value)) : std::string("null");
            };
            if (type == "token") {
                log += " tokenId=" + field("tokenId");
            } else if (type == "notification") {
                // The data object is read one level deeper, for the single key "aps" that the test
                // sends.
                const Atom data = toplevel->getPublicProperty(event->toAtom(), str("data"));
                log += " aps=" + textOf(core()->atomToString(toplevel->getPublicProperty(data, str("aps"))));
            } else {
                // Any type other than the two above is taken for a status event and read for its
                // code and level.
                log += " code=" + field("code") + " level=" + field("level");
            }
            log += ";";
        }));
    }

    CodeContextFrameGuard frame;
    std::string log;
};

TEST_F(RemoteNotifierTest, OptionsKeepOnlyTheKnownStylesInOrder)
{
    RemoteNotifierSubscribeOptionsObject* made = options();
    EXPECT_EQ(joined(made->getNotificationStyles()), "[]") << "a new options object holds an empty list";
    struct Case {
        std::initializer_list<const char*> given;
        const char* kept;
    };
    // The first case shows that case matters and repeats stay: "ALERT" is dropped and both "alert"
    // entries are kept. The second drops an empty and an unknown name, and the third gives
    // nothing.
    const Case cases[] = {
        { { "alert", "ALERT", "sound", "alert" }, "[alert,sound,alert]" },
        { { "badge", "", "vibrate" }, "[badge]" },
        { {}, "[]" },
    };
    // The same options object is used throughout, so each case also shows that a new list replaces
    // the former one and is not added to it.
    for (const Case& c : cases) {
        ScriptObject* given = strings(c.given);
        made->setNotificationStyles(given);
        EXPECT_EQ(joined(made->getNotificationStyles()), c.kept);
        EXPECT_NE(made->getNotificationStyles(), given) << "the list kept is a new one";
    }
    // The last case left the list empty already, so this checks mainly that null does not clear
    // the field itself.
    made->setNotificationStyles(nullptr);
    EXPECT_EQ(joined(made->getNotificationStyles()), "[]") << "null keeps an empty list, not null";
    EXPECT_EQ(joined(static_cast<RemoteNotifierClass*>(platformClass(classes::RemoteNotifier))
                         ->getSupportedNotificationStyles()),
        "[alert,sound,badge]");
}

TEST_F(RemoteNotifierTest, ANotifierIsListedOnceWhileItHasListenersOfTheThreeTypes)
{
    RemoteNotifierObject* object = notifier();
    TestListener* status = logging();
    TestListener* token = logging();
    object->addEventListener(str("status"), status, false, 0, false);
    object->addEventListener(str("token"), token, false, 0, false);
    // Two counted listeners make one entry: the object is added at the first and only counted at
    // the second.
    EXPECT_EQ(source()->count(), 1u);
    EXPECT_EQ(object->registry(), source());
    // The status count falls to 0 while the token count is still 1, so the object must stay
    // listed.
    object->removeEventListener(str("status"), status, false);
    EXPECT_TRUE(source()->contains(object)) << "one listener is left";
    object->removeEventListener(str("token"), token, false);
    EXPECT_FALSE(source()->contains(object));
    // The last counted listener also clears the pointer to the list, not just the entry in it.
    EXPECT_EQ(object->registry(), nullptr);
    EXPECT_EQ(source()->count(), 0u);

    // Listeners of another type fetch the list but neither enter it nor count.
    RemoteNotifierObject* other = notifier();
    other->addEventListener(str("complete"), logging(), false, 0, false);
    other->addEventListener(str("activate"), logging(), false, 0, false);
    // The list is fetched before the type is looked at, so registry() is set although the count
    // below stays 0.
    EXPECT_EQ(other->registry(), source());
    EXPECT_EQ(source()->count(), 0u);
    // The two earlier listeners left every count at 0, so this one is the first that counts and
    // lists the object.
    other->addEventListener(str("token"), token, false, 0, false);
    EXPECT_EQ(source()->count(), 1u);
    EXPECT_EQ(other->tokenListeners(), 1);
    EXPECT_EQ(other->statusListeners() + other->notificationListeners(), 0);
    EXPECT_GE(source()->capacity(), RemoteNotificationSource::kInitialCapacity);
    other->removeEventListener(str("token"), token, false);
}

TEST_F(RemoteNotifierTest, WhatTheDeviceReportsReachesTheListenersOfItsPlayer)
{
    RemoteNotifierObject* object = notifier();
    for (const char* type : { "token", "notification", "status" })
        object->addEventListener(str(type), logging(), false, 0, false);
    // Each delivery returns the number of receivers it reached, here the one notifier, however
    // many listeners that notifier has.
    EXPECT_EQ(source()->deliverToken(player(), "f00d"), 1u);
    EXPECT_EQ(source()->deliverNotification(player(), { { "aps", "sundae" } }), 1u);
    EXPECT_EQ(source()->deliverFailure(player(), "no network"), 1u);
    // The failure text arrives as the status event's code, and the entries stand in the order of
    // the deliveries.
    EXPECT_EQ(log, "token tokenId=f00d;notification aps=sundae;status code=no network level=error;");
    EXPECT_EQ(source()->deliverToken(nullptr, "other"), 0u) << "another player's delivery reaches none here";
    // The fixture's player is no CTPlayer, so both calls find no device player and return; the
    // test only shows that they can be made.
    object->subscribe(nullptr);
    object->unsubscribe();
}

TEST_F(RemoteNotifierTest, ANotifierOutlivingTheReceiverListForgetsIt)
{
    RemoteNotifierObject* object = notifier();
    object->addEventListener(str("token"), logging(), false, 0, false);
    ASSERT_NE(object->registry(), nullptr);
    // The notifier is still listed at this point, so the source has to tell it to drop its
    // pointer. The fixture's destructor releases the services a second time.
    testGlobals().releaseDeviceServices();
    EXPECT_EQ(object->registry(), nullptr) << "its collection later touches no freed list";
}

} // namespace
} // namespace tvmplus::player_vm_test
