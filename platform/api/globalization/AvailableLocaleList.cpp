// platform/api/globalization/AvailableLocaleList.cpp
#include "platform/api/globalization/AvailableLocaleList.h"

#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformLocale.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstring>
#include <mutex>
#include <string>

namespace globalization {

namespace {

// The first count slots of entries are in use; those from count up to capacity hold no valid
// pointer.
struct ListStore {
    LocaleRecord** entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// Owns the pointer array and every record in it; the pointers handed out by at are borrowed from
// here.
ListStore g_list;
// Guards the first build against two threads asking at once; reads after
// the build take no lock.
std::mutex g_loadLock;

constexpr size_t kIdentifierLimit = 1024;

} // namespace

// Takes the lock on every call, and a non-zero count means the work is done. If no record could be
// added, the list stays empty and the next call tries again.
void AvailableLocaleList::load()
{
    std::lock_guard<std::mutex> hold(g_loadLock);
    if (g_list.count)
        return;
    for (const std::string& identifier : platformAvailableLocaleIdentifiers()) {
        // Identifiers of 1024 bytes or more are left out. Here and below one unusable locale is
        // skipped, and the rest of the list is still built.
        if (identifier.size() >= kIdentifierLimit)
            continue;
        LocaleStatus status = kNoError;
        LocaleRecord* record = LocaleRecord::create(identifier.c_str(), &status);
        if (!record)
            continue;
        record->platformLocale = PlatformLocale::create(identifier.c_str());
        // add takes the record over only when it succeeds, so in both failure cases it is still
        // ours to release.
        if (!record->platformLocale || !add(record))
            LocaleRecord::release(record);
    }
}

uint32_t AvailableLocaleList::count()
{
    return g_list.count;
}

const LocaleRecord* AvailableLocaleList::at(uint32_t index)
{
    return index < g_list.count ? g_list.entries[index] : nullptr;
}

bool AvailableLocaleList::add(LocaleRecord* record)
{
    // Grows by a fixed 50 slots: the 1st record makes room for 50, the 51st for 100. The old array
    // is freed only after the new one is filled, so a failed allocation leaves the list as it was.
    if (g_list.count == g_list.capacity) {
        const uint32_t capacity = g_list.capacity + kGrowth;
        auto** grown = static_cast<LocaleRecord**>(VHgc::FixedMalloc::instance()->alloc(
            capacity * sizeof(LocaleRecord*), VHgc::FixedMalloc::kCanFail));
        if (!grown)
            return false;
        // Before the first growth entries is null, which memcpy must not be given even for zero
        // bytes.
        if (g_list.count)
            std::memcpy(grown, g_list.entries, g_list.count * sizeof(LocaleRecord*));
        VHgc::fixedMallocFree(g_list.entries);
        g_list.entries = grown;
        g_list.capacity = capacity;
    }
    g_list.entries[g_list.count++] = record;
    return true;
}

// Every pointer obtained from at, and the entry of any open iterator, is invalid afterwards. With
// the count back at 0, a later load would build the list anew.
void releaseAvailableLocales()
{
    std::lock_guard<std::mutex> hold(g_loadLock);
    for (uint32_t i = 0; i < g_list.count; ++i)
        LocaleRecord::release(g_list.entries[i]);
    VHgc::fixedMallocFree(g_list.entries);
    g_list = ListStore();
}

// The index starts at -1 because next advances before it reads, so the first call looks at entry
// 0. The service string is kept as a pointer and must live as long as the iterator.
LocaleIterator* LocaleIterator::open(const char* service, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    AvailableLocaleList::load();
    auto* iterator = static_cast<LocaleIterator*>(
        VHgc::FixedMalloc::instance()->alloc(sizeof(LocaleIterator), VHgc::FixedMalloc::kCanFail));
    if (!iterator) {
        *status = kMemoryAllocationError;
        return nullptr;
    }
    *iterator = { -1, nullptr, service };
    return iterator;
}

bool LocaleIterator::next(LocaleIterator* iterator, LocaleStatus* status)
{
    if (!status)
        return false;
    *status = kNoError;
    if (!iterator) {
        *status = kIllegalArgumentError;
        return false;
    }
    // An entry is listed when a request for it resolves to itself: of two
    // entries en and en-US, a request for en resolves to en-US.
    while (++iterator->index < int32_t(AvailableLocaleList::count())) {
        const LocaleRecord* entry = AvailableLocaleList::at(uint32_t(iterator->index));
        LocalePair pair {};
        LocaleStatus scratch = kNoError;
        // An entry whose pair cannot be opened is passed over. Its error goes to scratch, so the
        // caller's status reports only the outcome of the whole step.
        if (!LocalePair::open(&pair, entry, iterator->service, &scratch))
            continue;
        // Compared before the close, since both names are reached through the pair.
        const bool same = std::strcmp(pair.actual->name, pair.requested->name) == 0;
        LocalePair::close(&pair);
        if (same) {
            iterator->entry = entry;
            return true;
        }
    }
    // After the end there is no current entry, so current reports an illegal argument instead of
    // repeating the last one.
    iterator->entry = nullptr;
    *status = kIndexOutOfBoundsError;
    return false;
}

LocaleRecord* LocaleIterator::current(const LocaleIterator* iterator, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    if (!iterator || !iterator->entry) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    return LocaleRecord::copy(iterator->entry, status);
}

// Frees the iterator alone: its entry belongs to the list and the service string to the caller.
void LocaleIterator::close(LocaleIterator* iterator)
{
    VHgc::fixedMallocFree(iterator);
}

} // namespace globalization
