// player/events/natives/EventClassNumbers.h
//
// The platform classes and constant strings the event natives name, by
// their numbers in the platform library (classes.txt) and in the core's
// constant table (PlayerConstantTexts.cpp), and the error ids they raise.
#pragma once

#include <cstdint>

namespace tvmplus {

// Names three kinds of number as plain int32_t constants: platform classes, entries of the
// constant string table, and error ids. The class numbers go to isInstanceOfPlatformClass, which
// looks the class up through the toplevel of the object asked about. The type numbers go to
// constantString, and the string it returns is compared by address with an interned event type.
// Since the three kinds share one C++ type, the compiler accepts a number of one kind where
// another is wanted.
class ScriptObject;

inline constexpr int32_t kEventDispatcherClass = 406;
inline constexpr int32_t kEventClass = 466;
inline constexpr int32_t kTimerEventClass = 468;
inline constexpr int32_t kDisplayObjectClass = 470;
inline constexpr int32_t kTextEventClass = 472;
inline constexpr int32_t kErrorEventClass = 473;
inline constexpr int32_t kIOErrorEventClass = 474;
inline constexpr int32_t kStatusEventClass = 475;
inline constexpr int32_t kKeyboardEventClass = 476;
inline constexpr int32_t kUncaughtErrorEventsClass = 478;
inline constexpr int32_t kInteractiveObjectClass = 480;
inline constexpr int32_t kStageTextClass = 715;
inline constexpr int32_t kIMEEventClass = 613;
inline constexpr int32_t kNetStatusEventClass = 490;
inline constexpr int32_t kNetMonitorEventClass = 801;
inline constexpr int32_t kUncaughtErrorEventClass = 498;
inline constexpr int32_t kStageClass = 514;
inline constexpr int32_t kLoaderInfoClass = 646;
inline constexpr int32_t kSecurityErrorEventClass = 522;
inline constexpr int32_t kAsyncErrorEventClass = 523;
inline constexpr int32_t kDataEventClass = 524;
inline constexpr int32_t kLocationChangeEventClass = 852;
inline constexpr int32_t kMouseEventClass = 525;
inline constexpr int32_t kTouchEventClass = 526;
inline constexpr int32_t kGestureEventClass = 527;
inline constexpr int32_t kPressAndTapGestureEventClass = 528;
inline constexpr int32_t kTransformGestureEventClass = 529;
inline constexpr int32_t kSoftKeyboardEventClass = 530;
inline constexpr int32_t kFocusEventClass = 531;
inline constexpr int32_t kProgressEventClass = 532;
inline constexpr int32_t kOutputProgressEventClass = 724;
inline constexpr int32_t kThrottleEventClass = 533;
inline constexpr int32_t kVsyncStateChangeAvailabilityEventClass = 534;
inline constexpr int32_t kStageOrientationEventClass = 536;
inline constexpr int32_t kShaderEventClass = 671;
inline constexpr int32_t kStageVideoAvailabilityEventClass = 683;
inline constexpr int32_t kSampleDataEventClass = 688;

// A type number is an index, not the string itself. A string must be interned before it is
// compared with constantString of one of these, or an equal text at another address would not
// match.
inline constexpr int32_t kActivateType = 1;
inline constexpr int32_t kDeactivateType = 20;
inline constexpr int32_t kEnterFrameType = 22;
inline constexpr int32_t kExitFrameType = 23;
inline constexpr int32_t kFrameConstructedType = 27;
inline constexpr int32_t kFrameLabelType = 28;
inline constexpr int32_t kUncaughtErrorType = 34;
inline constexpr int32_t kRenderType = 95;
// Both ends of each range belong to it: isIn walks from the first number through the last, so 115
// to 121 covers seven strings.
inline constexpr int32_t kFirstProximityType = 115; // to "proximityRollOver"
inline constexpr int32_t kLastProximityType = 121;
// Eight strings, 126 to 133, which add to the same touch tally as the proximity range above.
inline constexpr int32_t kFirstTouchType = 126; // "touchBegin" to "touchTap"
inline constexpr int32_t kLastTouchType = 133;
// Starts directly after the touch range, so moving either boundary by one would count a listener
// in the wrong tally.
inline constexpr int32_t kFirstGestureType = 134; // "gestureZoom" to "gestureSwipe"
inline constexpr int32_t kLastGestureType = 139;
inline constexpr int32_t kAllCompleteType = 348;
inline constexpr int32_t kThrottleType = 502;

inline constexpr int32_t kUnhandledEventError = 2044;
// Raised by dispatchAlongPath when dispatches nested on one dispatcher reach the player's
// recursion limit.
inline constexpr int32_t kDispatchRecursionError = 2094;
// Raised as a TypeError when a frame label listener is added to an object that is not a
// FrameLabelObject.
inline constexpr int32_t kFrameLabelNotAllowedError = 3722;
inline constexpr int32_t kPermissionEventClass = 481;
inline constexpr int32_t kActivityEventClass = 544;
inline constexpr int32_t kGameInputEventClass = 696;
inline constexpr int32_t kAccelerometerEventClass = 725;
inline constexpr int32_t kDeviceRotationEventClass = 726;
inline constexpr int32_t kGeolocationEventClass = 727;

// Whether object is an instance of the platform class of that number, as
// object's own toplevel sees it.
bool isInstanceOfPlatformClass(ScriptObject* object, int32_t classNumber);

} // namespace tvmplus
