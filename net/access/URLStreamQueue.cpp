// net/access/URLStreamQueue.cpp: handing completed URL streams their
// completion values.
#include "net/access/URLStreamQueue.h"

#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/URLStream.h"

int32_t URLStreamQueue::dispatch(ASyncManager* manager, const void* owner, bool quiet)
{
    if (!manager || m_ids.empty())
        return 0;
    manager->reapFinished(owner);
    std::vector<uint32_t> ids;
    ids.swap(m_ids);
    int32_t handed = 0;
    for (uint32_t id : ids) {
        ASyncObject* object = manager->findById(id);
        int32_t completion = 0;
        URLStream* stream = object ? object->completedStream(&completion) : nullptr;
        if (!stream || quiet)
            continue;
        stream->complete(completion);
        ++handed;
    }
    return handed;
}
