// platform/api/globalization/AvailableLocaleList.h
//
// AvailableLocaleList: the locales the platform offers, one process-wide
// list of records in the platform's order, each with the platform locale of
// its identifier. Built on first use and only read afterwards, until the
// player core's global teardown empties it (releaseAvailableLocales); it is
// never rebuilt while it has entries.
//
// LocaleIterator walks it for one service, accepting the entries a request
// resolves to unchanged (the names that getAvailableLocaleIDNames lists).
#pragma once

#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>

namespace globalization {

struct LocaleRecord;

class AvailableLocaleList {
public:
    static constexpr uint32_t kGrowth = 50;

    // Builds the list when it is empty. The first build runs on the thread
    // that asks first: script code asks on the main thread, and a worker's
    // first request waits for the main thread's (loadLock).
    static void load();
    static uint32_t count();
    // Borrowed; null past the end.
    static const LocaleRecord* at(uint32_t index);
    // Appends a record the list then owns; false (record not taken) when the
    // list cannot grow.
    static bool add(LocaleRecord* record);
};

// Releases every record and empties the list.
void releaseAvailableLocales();

struct LocaleIterator {
    int32_t index;
    const LocaleRecord* entry; // borrowed from the list; null before the first
    const char* service;

    static LocaleIterator* open(const char* service, LocaleStatus* status);
    // Advances to the next accepted entry; false (status 10) at the end.
    static bool next(LocaleIterator* iterator, LocaleStatus* status);
    // A copy of the current entry, the caller's to release.
    static LocaleRecord* current(const LocaleIterator* iterator, LocaleStatus* status);
    static void close(LocaleIterator* iterator);
};

} // namespace globalization
