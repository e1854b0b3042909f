// player/sharedobjects/natives/EncryptedLocalStoreClass.h
//
// EncryptedLocalStoreClass: the class object of vexa.data.EncryptedLocalStore.
// Its items are the device's key store's (KeychainItemStore): the name is
// the item's account, the data its value. Each operation comes to a code
// (0 done, 1 the store failed, 3 no store, 6 no application digest for a
// strongly bound item, 8 not supported) that becomes the script error of
// its row; getItem of a name never set answers null.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

#include <string>

namespace tvmplus {

class ByteArrayObject;

class EncryptedLocalStoreClass final : public ClassClosure {
public:
    enum Code : int32_t {
        kSuccess = 0,
        kDatabaseAccessError = 1,
        kInternalError = 2,
        kOutOfMemoryError = 3,
        kPublisherIdSignatureInvalid = 4,
        kPublisherIdPassedIn = 5,
        kDigestComputationError = 6,
        kDigestCheckError = 7,
        kNotSupportedError = 8,
        kVersionMismatch = 9,
    };

    explicit EncryptedLocalStoreClass(VTable* cvtable);

    bool getIsSupported();
    void setItem(String* name, ByteArrayObject* data, bool stronglyBound);
    ByteArrayObject* getItem(String* name);
    void removeItem(String* name);
    void reset();

    // The error of a code (nothing for 0).
    void processErrorCode(int32_t code);

private:
    void checkName(String* name);
    // The runtime's check of the calling code's privilege "fileAppstore"
    // (SecurityPrivilege.FILE_APPSTORE); its refusal is thrown.
    void checkPermission();
    // The steps every operation begins with: 0 to go on, else its code.
    int32_t commonChecks(bool setting);

public:
    // Where an encrypted file of the items would be kept, its directory
    // made on the first operation (the device's key store keeps the items
    // and does not use it); empty before then or without a runtime that
    // knows its folders.
    const std::string& dataPath() const { return m_dataPath; }

private:
    void computeDataPath();
    std::string m_dataPath;
    bool m_dataPathComputed = false;
};

} // namespace tvmplus
