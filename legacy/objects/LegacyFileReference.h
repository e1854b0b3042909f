// legacy/objects/LegacyFileReference.h
//
// The legacy FileReference and FileReferenceList objects. A FileReference
// object is kind 45 and carries its FileReferenceEngine as native data; its
// methods and properties are native entries of one dispatcher, and its
// events reach the script as "broadcastMessage" calls ("onSelect",
// "onCancel", "onOpen", "onProgress", "onComplete", "onIOError",
// "onSecurityError"). A FileReferenceList's browse fills its fileList with
// new FileReference objects. Legacy methods never raise: a refusal answers
// false.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class LegacyScriptObject;
class FileReferenceEngine;

namespace legacyfilereference {

inline constexpr uint8_t kKindFileReference = 45;

enum MethodId : uint32_t {
    kBrowse = 0,
    kUpload = 1,
    kDownload = 2,
    kCancel = 3,
    kConstructor = 200,
    kName = 300,
    kType = 301,
    kSize = 303,
    kModificationDate = 304,
    kCreationDate = 305,
    kCreator = 307,
    kPostDataGet = 309,
    kPostDataSet = 310,
    kNoSetter = 1000,
};

// The dispatchers of the two classes.
void nativeMethod(LegacyNativeCall& call);
void listMethod(LegacyNativeCall& call);

// A browse type list as text triples: none without a list; refused (false)
// for 0 or 1024 and more elements, an element without non-empty
// "description" and "extension", or a "macType" on some elements only.
bool parseLegacyTypeList(
    CorePlayer& player, LegacyScriptObject* list, std::vector<std::array<std::string, 3>>& out);

// The engine of a FileReference object (kind 45), or null.
FileReferenceEngine* engineOf(LegacyScriptObject* object);

} // namespace legacyfilereference
