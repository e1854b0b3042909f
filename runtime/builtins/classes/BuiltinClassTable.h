// runtime/builtins/classes/BuiltinClassTable.h
//
// BuiltinClassTable: a toplevel's builtin class source over the builtin
// library's class manifest (the one it is given, else the toplevel's own). A builtin class number resolves
// through the manifest (the class object the library's scripts define, found by name on first use and kept);
// prototypes are the class objects' own.
#pragma once

#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

class ClassIndexTable;

class BuiltinClassTable final : public BuiltinClassSource {
public:
    explicit BuiltinClassTable(ClassIndexTable* manifest = nullptr)
        : m_manifest(manifest)
    {
    }
    void setManifest(ClassIndexTable* manifest) { m_manifest = manifest; }

    // Null for a number beyond the manifest or before there is one.
    ClassClosure* resolveClassClosureByIndex(Toplevel* toplevel, uint32_t classNumber) override;
    ScriptObject* builtinPrototype(Toplevel* toplevel, uint32_t classNumber) override;
    ScriptObject* prototypeOfType(ScriptObject* classOrFunction) override;

private:
    ClassIndexTable* m_manifest;
};

} // namespace tvmplus
