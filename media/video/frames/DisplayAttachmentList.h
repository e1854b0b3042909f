// media/video/frames/DisplayAttachmentList.h
//
// DisplayAttachmentList: the timelines a media source feeds (the Videos a
// camera draws into, the timelines that play a microphone), newest first.
// Each entry holds one reference on its timeline's counted handle, so a
// timeline that goes first only makes its entry's target read null; and
// the address of the attached object's slot that refers back to the
// source, which the list nulls when the entry goes. No locking; the
// holder's lock covers it.
#pragma once

#include "player/movie/ScriptThread.h"

class DisplayAttachmentList {
public:
    struct Entry {
        Entry* next;
        ScriptThread::Handle* handle;
        void** backref;
    };

    DisplayAttachmentList() = default;
    ~DisplayAttachmentList() { clear(); }
    DisplayAttachmentList(const DisplayAttachmentList&) = delete;
    DisplayAttachmentList& operator=(const DisplayAttachmentList&) = delete;

    // The entry's handle; nothing changes when thread already has an entry.
    ScriptThread::Handle* add(ScriptThread* thread, void** backref);
    // Removes the first entry whose target is thread; nothing when none.
    void remove(ScriptThread* thread);
    void clear();
    // The entry's thread, or null once it is gone.
    static ScriptThread* target(const Entry* entry);
    // Points entry at thread's own handle unless it already refers to it.
    static void retarget(Entry* entry, ScriptThread* thread);
    Entry* head() const { return m_head; }

private:
    Entry* m_head = nullptr;
};
