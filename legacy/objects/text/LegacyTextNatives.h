// legacy/objects/text/LegacyTextNatives.h
//
// The legacy native classes over classic text fields: TextFormat (110,
// kind 18, a TextFormatRecord as native data), TextField (104, kind 2, the
// field of its node), StyleSheet (113, kind 23) and TextSnapshot (1067,
// kind 26, a snapshot record of a clip's static text). Their rows of the
// dispatcher table are hooked; installLegacyTextNatives registers them at
// start-up.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/NativeDispatcherTable.h"

#include <cstdint>

class LegacyScriptObject;
class TextSnapshotRecord;

void installLegacyTextNatives();

void textFormatNative(LegacyNativeCall& call);
void textFieldNative(LegacyNativeCall& call);
void styleSheetNative(LegacyNativeCall& call);
void textSnapshotNative(LegacyNativeCall& call);

// Makes object a TextFormat of kind 18: the version's property list on its
// prototype and a "getTextExtent" member; the caller attaches the record.
void setUpTextFormatObject(LegacyScriptObject* object, CorePlayer* player);
// A new TextFormat object from the global class "TextFormat" holding
// record (taken over), or null when the class or its prototype is missing
// (the record is then freed).
struct TextFormatRecord;
LegacyScriptObject* newLegacyTextFormat(CorePlayer* player, TextFormatRecord* record);
// The record a TextFormat object carries, or null for any other value.
TextFormatRecord* legacyTextFormatRecord(CorePlayer* player, ScriptAtom value);
void releaseLegacyTextFormat(LegacyScriptObject* object, void* data);
void releaseLegacyTextSnapshot(LegacyScriptObject* object, void* snapshot);
