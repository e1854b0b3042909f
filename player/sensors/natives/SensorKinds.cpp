// player/sensors/natives/SensorKinds.cpp: what differs between the three
// sensor classes: their source, their event, and the geolocation
// permission API.
#include "gen/platform/Geolocation.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/sensors/AccelerometerEventSource.h"
#include "player/sensors/DeviceServices.h"
#include "player/sensors/GeolocationEventSource.h"
#include "player/sensors/natives/SensorObjects.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Supplies the parts of the shared sensor object that depend on the sensor: where its source is
// found and which event a reading becomes. The base class finds the source when a listener is
// added, polls it on a timer and passes each new reading to dispatchReading with a timestamp
// already converted to script-clock time. Geolocation adds settings that live in the source, not
// in the script object, and most of them demand the location permission before anything else
// happens. The player's content version decides how permission is judged and whether permanent
// permission is forced.
constexpr int32_t kPermissionErrorClass = 158; // vexa.errors.PermissionError
constexpr int32_t kPermissionRequired = 3800;
// Content of this version or below always asks for permanent permission.
constexpr int32_t kLastAlwaysAskingVersion = 68;

// Without a player the version is 0, which falls in the range up to 68 and is therefore treated as
// content that always asks for permanent permission.
int32_t contentVersionOf(CorePlayer* player)
{
    return player ? player->currentQMVVersion() : 0;
}

} // namespace

// --- Accelerometer -------------------------------------------------------------------------

SensorEventSource* AccelerometerObject::findSource()
{
    // A null answer is allowed: the base class then leaves the object unlisted, looks again when
    // the next listener is added, and reports the sensor as muted.
    DeviceServices* services = hub();
    return services ? services->accelerometerSource() : nullptr;
}

void AccelerometerObject::dispatchReading(const SensorEventInfo& reading, double timestamp)
{
    // The cast is unchecked and holds because poll reads from the source that findSource chose;
    // the two methods must keep naming the same sensor.
    const auto& motion = static_cast<const AccelerometerEventInfo&>(reading);
    dispatchAccelerometerEvent(text("update"), false, false, motion.accelerationX, motion.accelerationY,
        motion.accelerationZ, timestamp);
}

// --- DeviceRotation ------------------------------------------------------------------------

SensorEventSource* DeviceRotationObject::findSource()
{
    DeviceServices* services = hub();
    return services ? services->deviceRotationSource() : nullptr;
}

void DeviceRotationObject::dispatchReading(const SensorEventInfo& reading, double timestamp)
{
    // This needs the same pairing with findSource: only the rotation source may feed this cast.
    const auto& rotation = static_cast<const DeviceRotationEventInfo&>(reading);
    const double parts[]
        = { rotation.quaternionW, rotation.quaternionX, rotation.quaternionY, rotation.quaternionZ };
    // The identity and the empty attitude are no reading.
    bool allZero = true;
    // One component of exactly 1 or -1 is enough to drop the reading, so (1, 0, 0, 0) sends no
    // event, while 0.9999 in its place passes. The caller has already recorded the timestamp, so a
    // dropped reading is not offered again.
    for (double part : parts) {
        if (part == 1 || part == -1)
            return;
        allZero = allZero && part == 0;
    }
    if (allZero)
        return;
    // The script array is built only for a reading that will be sent, and is filled in the order
    // of parts: w, x, y, z.
    ArrayObject* quaternion = arrayClassOf(toplevel())->newArray(4);
    for (double part : parts)
        quaternion->push(core()->doubleToAtom(part));
    dispatchDeviceRotationEvent(
        text("update"), false, false, quaternion, rotation.roll, rotation.pitch, rotation.yaw, timestamp);
}

// --- Geolocation ---------------------------------------------------------------------------

SensorEventSource* GeolocationObject::findSource()
{
    return geolocationSource();
}

// The settings below need the geolocation type, not the base pointer kept for polling. Asking the
// hub each time also lets them work before any listener has joined the source.
GeolocationEventSource* GeolocationObject::geolocationSource()
{
    DeviceServices* services = hub();
    return services ? services->geolocationSource() : nullptr;
}

void GeolocationObject::dispatchReading(const SensorEventInfo& reading, double timestamp)
{
    const auto& place = static_cast<const GeolocationEventInfo&>(reading);
    dispatchGeolocationEvent(text("update"), false, false, place.latitude, place.longitude, place.altitude,
        place.horizontalAccuracy, place.verticalAccuracy, place.speed, place.heading, timestamp);
}

// Callers run this first, so a refusal leaves the source and the requested interval unchanged.
void GeolocationObject::requireLocationPermission()
{
    if (!PermissionManager::getInstance().allowsLocation(contentVersionOf(corePlayer())))
        static_cast<PlayerToplevel*>(toplevel())
            ->throwPlatformError(kPermissionErrorClass, kPermissionRequired, text("Geolocation"));
}

void GeolocationObject::setRequestedUpdateInterval(double interval)
{
    // Permission is judged before the value, so a negative interval without permission reports the
    // permission error and not the argument error.
    requireLocationPermission();
    requestUpdateInterval(interval);
}

void GeolocationObject::requestPermission()
{
    // The flag is raised before the source is asked, because the answer clears it; raised
    // afterwards, it could outlast an answer that arrived during the call. Without a source it
    // stays raised.
    setPermissionRequested(true);
    GeolocationEventSource* source = geolocationSource();
    // No location service at all: nothing to ask.
    if (!source)
        return;
    // Version 68 switches permanent permission on before the request goes out; version 69 leaves
    // the source's setting as script last chose it.
    if (contentVersionOf(corePlayer()) <= kLastAlwaysAskingVersion)
        source->setLocationAlwaysUsePermission(true);
    source->requestPermission();
}

bool GeolocationObject::getLocationAlwaysUsePermission()
{
    // Older content reads true even when there is no source, in line with what requestPermission
    // and the setter force on it.
    if (contentVersionOf(corePlayer()) <= kLastAlwaysAskingVersion)
        return true;
    GeolocationEventSource* source = geolocationSource();
    return source && source->locationAlwaysUsePermission();
}

void GeolocationObject::setLocationAlwaysUsePermission(bool value)
{
    // For version 68, false is stored as true; for version 69, the given value is stored. No
    // permission is required here, so the choice can be made before asking for it.
    if (GeolocationEventSource* source = geolocationSource())
        source->setLocationAlwaysUsePermission(
            contentVersionOf(corePlayer()) <= kLastAlwaysAskingVersion || value);
}

String* GeolocationObject::getDesiredAccuracy()
{
    requireLocationPermission();
    GeolocationEventSource* source = geolocationSource();
    // Without a source the name of Best is returned, the same value the setter falls back to.
    return text(locationAccuracyName(source ? source->desiredAccuracy() : LocationAccuracy::Best));
}

void GeolocationObject::setDesiredAccuracy(String* value)
{
    requireLocationPermission();
    GeolocationEventSource* source = geolocationSource();
    if (!source)
        return;
    // The six names are interned: compared by identity, as they stand.
    LocationAccuracy accuracy = LocationAccuracy::Best;
    // The loop relies on the enumeration running from 0 without gaps and ending at
    // ThreeKilometers; a value added after that would not be recognised. Null or an unknown name
    // matches nothing and leaves Best, so no error is raised.
    for (int i = 0; i <= int(LocationAccuracy::ThreeKilometers); ++i)
        if (value && value == text(locationAccuracyName(LocationAccuracy(i))))
            accuracy = LocationAccuracy(i);
    source->setDesiredAccuracy(accuracy);
}

bool GeolocationObject::getPausesLocationUpdatesAutomatically()
{
    requireLocationPermission();
    GeolocationEventSource* source = geolocationSource();
    // With permission but no source the answer is false.
    return source && source->pausesLocationUpdatesAutomatically();
}

void GeolocationObject::setPausesLocationUpdatesAutomatically(bool value)
{
    requireLocationPermission();
    // Without a source the value is not kept anywhere, so a later read does not return it.
    if (GeolocationEventSource* source = geolocationSource())
        source->setPausesLocationUpdatesAutomatically(value);
}

String* GeolocationClass::getPermissionStatus()
{
    // The player may be null; contentVersionOf then supplies 0. The status is only read here: no
    // request is sent, and a missing permission is reported as text and not thrown.
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    return core()->internStringLatin1(PermissionManager::statusText(
        PermissionManager::getInstance().status(PermissionManager::Location, contentVersionOf(player))));
}

} // namespace tvmplus
