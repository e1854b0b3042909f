// text/classic/EditCommandTable.h
//
// The field's editing vocabulary: the key bindings that turn a special key
// with its modifiers into a command name, and the commands themselves, each
// with its enabling test and its action. EditCommandTable finds a command
// by name (hashCString, exact bytes; the keys are the commands' own names,
// never copied) in a string-keyed table of 64 buckets, made on first use and kept
// for the process (its contents never change, so every player's fields can
// share it).
#pragma once

#include <cstdint>

#include "player/core/StringHashTable.h"

class RichEdit;

// Modifier bits of a binding.
constexpr uint32_t kModControl = 1;
constexpr uint32_t kModAlt = 2;
constexpr uint32_t kModShift = 4;
constexpr uint32_t kModCommand = 8;

struct KeyBinding {
    uint32_t key;
    uint32_t modifiers;
    const char* command;
};

struct EditCommand {
    const char* name;
    bool (*canDo)(const RichEdit& field);
    bool (*run)(RichEdit& field);
};

// The first binding of key with exactly these modifiers, or null.
const char* findKeyBinding(uint32_t key, uint32_t modifiers);
// The bindings, in their search order, and their count.
const KeyBinding* keyBindings(int32_t* count);
const EditCommand* editCommands(int32_t* count);

class EditCommandTable : public StringHashTable {
public:
    static constexpr int32_t kBuckets = 64;
    EditCommandTable();
    // The shared table (filled with every command).
    static const EditCommandTable& shared();
    const EditCommand* find(const char* name) const;

protected:
    // The player's byte-string hash (hashCString), case kept.
    uint64_t hash(const void* key) const override;
};
