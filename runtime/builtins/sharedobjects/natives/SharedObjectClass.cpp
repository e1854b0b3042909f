// runtime/builtins/sharedobjects/natives/SharedObjectClass.cpp
#include "runtime/builtins/sharedobjects/natives/SharedObjectClass.h"

#include <atomic>

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"

namespace tvmplus {

namespace {

// The first API version whose shared objects may stay out of backups.
constexpr int32_t kFirstBackupExclusionVersion = 29;

std::atomic<BackupExclusionQuery> g_query { nullptr };

} // namespace

void registerBackupExclusionQuery(BackupExclusionQuery query)
{
    g_query.store(query, std::memory_order_release);
}

SharedObjectClass::SharedObjectClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    auto* core = dynamic_cast<PlayerTvmCore*>(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    if (!player || player->apiLevel() < kFirstBackupExclusionVersion)
        return;
    BackupExclusionQuery query = g_query.load(std::memory_order_acquire);
    if (!query)
        return;
    // A missing folder counts as the flag so far, which is false here.
    m_preventBackup
        = query(SharedObjectFolder::Application) == 1 && query(SharedObjectFolder::SecondStore) == 1;
}

} // namespace tvmplus
