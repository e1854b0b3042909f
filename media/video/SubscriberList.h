// media/video/SubscriberList.h
//
// SubscriberList: the streams that receive a media source's encoded
// messages, newest first, each compared by identity. Every entry keeps the
// address of the subscriber's slot that refers back to the source; the list
// writes null there when the entry goes, so no subscriber keeps a stale
// link. No locking; the holder's lock covers it.
#pragma once

class SubscriberList {
public:
    struct Entry {
        Entry* next;
        void* key;
        void** backref;
    };

    SubscriberList() = default;
    ~SubscriberList() { clear(); }
    SubscriberList(const SubscriberList&) = delete;
    SubscriberList& operator=(const SubscriberList&) = delete;

    // Nothing when key is already present.
    void add(void* key, void** backref);
    // Unlinks the first entry with key; nothing when absent.
    void remove(void* key);
    void clear();
    bool contains(void* key) const;
    const Entry* head() const { return m_head; }

private:
    Entry* m_head = nullptr;
};
