// platform/ios/ElapsedMillis.h
//
// The runtime's clocks, read from the host's: the elapsed clock of the
// script getTimer and every polling loop (milliseconds from the process's
// first initElapsedClock, from the monotonic clock's zero before it, kept
// below 2^31 by wrapping), the microsecond counter, the wall clock, and the
// local time zone of the date code. The headless player's frames read its
// virtual clock instead (CTTestClock); waits of threads always run in real
// time.
#pragma once

#include <cstdint>
#include <string>

int32_t getElapsedMillis();
// Sets the elapsed clock's start once; later calls change nothing.
void initElapsedClock();
// The monotonic clock in microseconds.
uint64_t getMicroseconds();
// Milliseconds since 1970.
double getCurrentTimeMillis();

// The local zone's standard offset from UTC at time (milliseconds since
// 1970), without the daylight-saving hour: the full offset less
// getDaylightSavingMillis.
double getTimezoneOffsetMillis(double time);
// 3,600,000 while daylight-saving time is in effect at time, else 0.
double getDaylightSavingMillis(double time);

// The code's four bytes, most significant first, up to a zero byte.
std::string fourCharCodeToString(uint32_t code);
// The process's processor time in seconds, shared out over the
// processors; 0 when it cannot be read.
double getCpuTimePerProcessor();
// The player's mode changes (0, 1 or 2); nothing on this device.
int platformModeHook(int mode);
