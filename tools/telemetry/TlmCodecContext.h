// tools/telemetry/TlmCodecContext.h
//
// TlmCodecContext: what the inputs and outputs of one codec instance share:
// the writer and reader reference tables, the class registry that turns a
// class name read into a class of ours, and an optional dictionary factory.
// The context owns none of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class TlmClass;
class TlmDictionary;
class TlmReadRefs;
class TlmWriteRefs;

class TlmClassRegistry {
public:
    ~TlmClassRegistry();
    // Enters the class under its name, replacing one of the same name.
    void registerClass(TlmClass* cls);
    TlmClass* lookup(const char* name) const;

private:
    std::map<std::string, TlmClass*> m_classes;
};

class TlmDictionaryFactory {
public:
    virtual ~TlmDictionaryFactory() = default;
    virtual TlmDictionary* create(int32_t entries, bool weakKeys, class TlmCodecContext* context) = 0;
};

class TlmCodecContext {
public:
    TlmCodecContext() = default;
    TlmCodecContext(TlmWriteRefs* write, TlmReadRefs* read, TlmClassRegistry* registry = nullptr,
        TlmDictionaryFactory* factory = nullptr)
        : writeRefs(write)
        , readRefs(read)
        , registry(registry)
        , dictionaryFactory(factory)
    {
    }
    virtual ~TlmCodecContext() = default;
    virtual TlmCodecContext* clone() const { return new TlmCodecContext(*this); }

    TlmWriteRefs* writeRefs = nullptr;
    TlmReadRefs* readRefs = nullptr;
    TlmClassRegistry* registry = nullptr;
    TlmDictionaryFactory* dictionaryFactory = nullptr;
};
