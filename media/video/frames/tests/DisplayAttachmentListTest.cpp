// media/video/frames/tests/DisplayAttachmentListTest.cpp: one entry per
// timeline, handles that outlive their timeline, and back-reference slots
// nulled whichever way an entry goes.
#include "media/video/frames/DisplayAttachmentList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Walks the next links from the head instead of asking the list for a count, so a duplicate entry
// shows up in the number.
int entries(const DisplayAttachmentList& list)
{
    int count = 0;
    for (const DisplayAttachmentList::Entry* e = list.head(); e; e = e->next)
        ++count;
    return count;
}

TEST(DisplayAttachmentListTest, AddingTwiceKeepsOneEntryAndRemovalNullsTheSlot)
{
    ScriptThread a, b;
    void* slotA = &a;
    void* slotB = &b;
    DisplayAttachmentList list;
    ScriptThread::Handle* handle = list.add(&a, &slotA);
    // A repeated add has to hand back the handle of the first one; the count of 2 below is then
    // one entry each for a and b.
    EXPECT_EQ(list.add(&a, &slotA), handle);
    list.add(&b, &slotB);
    EXPECT_EQ(entries(list), 2);
    EXPECT_EQ(DisplayAttachmentList::target(list.head()), &b) << "newest first";
    list.remove(&a);
    EXPECT_EQ(slotA, nullptr);
    EXPECT_EQ(slotB, &b);
    list.remove(&a);
    EXPECT_EQ(entries(list), 1) << "removing an absent timeline does nothing";
    list.clear();
    EXPECT_EQ(slotB, nullptr);
    EXPECT_EQ(list.head(), nullptr);
}

TEST(DisplayAttachmentListTest, AnEntryOutlivesItsTimelineAndCanBeRetargeted)
{
    DisplayAttachmentList list;
    ScriptThread kept;
    // The list's own address serves only as a non-null value, so that nulling the slot can be
    // seen.
    void* slot = &list;
    {
        auto gone = std::make_unique<ScriptThread>();
        list.add(gone.get(), &slot);
    }
    // The thread died with the scope above, but its entry is still linked and can be read.
    DisplayAttachmentList::Entry* entry = list.head();
    EXPECT_EQ(DisplayAttachmentList::target(entry), nullptr)
        << "the handle reads null once its thread is gone";
    DisplayAttachmentList::retarget(entry, &kept);
    EXPECT_EQ(DisplayAttachmentList::target(entry), &kept);
    ScriptThread::Handle* handle = entry->handle;
    DisplayAttachmentList::retarget(entry, &kept);
    EXPECT_EQ(entry->handle, handle) << "the same thread keeps its handle";
    // Removal goes by the present target: the slot registered with the first thread is nulled
    // through kept.
    list.remove(&kept);
    EXPECT_EQ(slot, nullptr);
}

} // namespace
