// net/access/security/SecurityContextTable.h
//
// SecurityContextTable: the player's registry of security contexts and
// domain records. It decides the sandbox type of new content from its URL
// and the player's settings, shares one domain record among all content of
// a domain, gives content from one URL one context, makes the synthetic
// contexts of imported content and of content loaded from bytes, and keeps
// the privileged context of the settings service. The player owns one
// table and answers its questions through a SecurityTableHost.
//
// Contexts and records are collected; the table lists them (its lists do
// not keep them alive) and they unlink themselves when they die. The
// privileged context stays for the table's life.
//
// The two switches the refusal reports and the local-access prompt obey
// live here, set for a scope by PlayerFlagOverride and PromptFlagOverride.
#pragma once

#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityTableHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VHgc {
class GCRoot;
}

class SecurityContextTable {
public:
    explicit SecurityContextTable(SecurityTableHost* host);
    ~SecurityContextTable();
    SecurityContextTable(const SecurityContextTable&) = delete;
    SecurityContextTable& operator=(const SecurityContextTable&) = delete;

    SecurityTableHost* host() const { return m_host; }

    // The settings service's trusted context, made on first use.
    SecurityContext* getPrivilegedContext();
    // A bare URL's context (data, images, sounds): the listed one of that
    // URL, else a new provisional one.
    SecurityContext* getContextForUrl(const UrlResolution& url, int version);
    // The hosting page's (a placeholder, which the first movie loaded from
    // that URL takes over).
    SecurityContext* getContextForPageUrl(const UrlResolution& url);
    // Media data's.
    SecurityContext* getContextForData(const UrlResolution& url);
    // A movie's once its header is read. localKind 1 asks for
    // local-with-file, 2 for local-with-network (the movie's useNetwork
    // bit), 0 only looks up. Null when the URL is held by content of the
    // other script generation at the same version, or when a local movie
    // asks for the other local sandbox than its URL has.
    SecurityContext* getContextForMovie(const UrlResolution& url, int version, bool isTX3, int localKind,
        const void* movie, bool matchDisplayList = false, const void* displayList = nullptr,
        bool skipSearch = false);
    // Content imported into the loader's domain: the loader's host, then
    // "[[IMPORT]]/", then the content's host and path. Null when either
    // URL lacks a scheme and host.
    SecurityContext* getImportContext(
        SecurityContext* loader, const UrlResolution& contentUrl, bool provisional, const void* movie);
    // Content loaded from bytes: the loader's URL + "/[[DYNAMIC]]/<n>".
    SecurityContext* getDynamicContext(
        SecurityContext* loader, bool provisional, bool isTX3, const void* movie);
    SecurityContext* cloneContext(SecurityContext* source);

    SecurityDomainRecord* getDomainRecord(const UrlResolution& url, uint32_t sandboxType, bool exact,
        const void* movie, bool matchDisplayList = false, const void* displayList = nullptr);
    // The exact remote record of an http, https or ftp URL (a bare host is
    // made an http URL first); null for other URLs.
    SecurityDomainRecord* getRemoteRecord(const char* urlText);
    uint32_t sandboxTypeForUrl(const UrlResolution& url, int version, int localKind);
    bool isTrustedLocalPath(const char* urlText);

    // Asked at most once per player (also when refused).
    void offerLocalAccessPrompt(const char* localUrlText, const char* targetText, bool targetIsLocal,
        int accessorVersion, int targetVersion);
    void rememberLocalPath(const std::string& path);
    int32_t promptState() const { return m_promptState; }

    // A refusal report: header message 2, then kind with the two URLs,
    // while the report switch is on and the trace is active.
    void report(int32_t kind, const char* first, const char* second);

    // The player's switches (both on when the table is made).
    uint8_t reportSwitch() const { return m_reportSwitch; }
    void setReportSwitch(uint8_t value) { m_reportSwitch = value; }
    uint8_t promptSwitch() const { return m_promptSwitch; }
    void setPromptSwitch(uint8_t value) { m_promptSwitch = value; }

    // The start-up contexts, kept for the table's life once made.
    void keepStartupContexts(SecurityContext* runtime, SecurityContext* root)
    {
        m_kept.runtime = runtime;
        m_kept.root = root;
    }
    SecurityContext* runtimeContext() const { return m_kept.runtime; }
    SecurityContext* rootContext() const { return m_kept.root; }

    // Housekeeping for the player.
    void releasePendingChecks();
    void dropLegacyGlobals();
    void collectLegacyGlobals(std::vector<void*>& list);
    void clearScriptDomains();
    void clearSecurityDomainObjects();
    void clearContentHandle(const void* handle);

    // The listed contexts and records, in creation order.
    std::vector<SecurityContext*> contexts() const;
    std::vector<SecurityDomainRecord*> records() const;

    // Called by contexts and records as they are made and die.
    void listContext(SecurityContext* context);
    void unlistContext(SecurityContext* context);
    void listRecord(SecurityDomainRecord* record);
    void unlistRecord(SecurityDomainRecord* record);

private:
    struct ContextNode;
    struct RecordNode;

    SecurityContext* findOrCreate(const UrlResolution& url, int version, bool isTX3, bool placeholder,
        int localKind, const void* movie, bool matchDisplayList, const void* displayList, bool skipSearch);
    void takeOverPlaceholder(SecurityContext* context, const UrlResolution& url, int version, bool isTX3,
        int localKind, const void* movie);
    SecurityContext* createContext(const UrlResolution& url, int version, bool isTX3, bool placeholder,
        int localKind, const void* movie, bool matchDisplayList, const void* displayList);
    bool matchesPrivilegedPrefix(const UrlResolution& url);
    const void* displayListOfRecord(const SecurityDomainRecord* record) const;

    SecurityTableHost* m_host;
    VHgc::GC* m_gc;
    // What the table keeps alive: the privileged context and the
    // runtime's start-up contexts.
    struct Kept {
        SecurityContext* privileged = nullptr;
        SecurityContext* runtime = nullptr;
        SecurityContext* root = nullptr;
    } m_kept;
    std::unique_ptr<VHgc::GCRoot> m_keptRoot;
    ContextNode* m_contextHead = nullptr;
    ContextNode* m_contextTail = nullptr;
    RecordNode* m_recordHead = nullptr;
    RecordNode* m_recordTail = nullptr;
    int32_t m_promptState = 0;
    int32_t m_dynamicCounter = 1;
    uint8_t m_reportSwitch = 1;
    uint8_t m_promptSwitch = 1;
};

// Sets the table's security-report switch for a scope.
class PlayerFlagOverride {
public:
    PlayerFlagOverride(SecurityContextTable& table, uint8_t value)
        : m_table(table)
        , m_saved(table.reportSwitch())
    {
        table.setReportSwitch(value);
    }
    ~PlayerFlagOverride() { m_table.setReportSwitch(m_saved); }
    PlayerFlagOverride(const PlayerFlagOverride&) = delete;
    PlayerFlagOverride& operator=(const PlayerFlagOverride&) = delete;

private:
    SecurityContextTable& m_table;
    uint8_t m_saved;
};

// Sets the table's prompt switch for a scope.
class PromptFlagOverride {
public:
    PromptFlagOverride(SecurityContextTable& table, uint8_t value)
        : m_table(table)
        , m_saved(table.promptSwitch())
    {
        table.setPromptSwitch(value);
    }
    ~PromptFlagOverride() { m_table.setPromptSwitch(m_saved); }
    PromptFlagOverride(const PromptFlagOverride&) = delete;
    PromptFlagOverride& operator=(const PromptFlagOverride&) = delete;

private:
    SecurityContextTable& m_table;
    uint8_t m_saved;
};

// The runtime's start-up contexts: its own code's (version 32, type 4)
// and the application's root content's ("app:/" + the initial content
// path, type 5, untrusted, marked applicationRoot; a path that begins
// "http://" is taken as the URL of remote root content).
struct StartupContexts {
    SecurityContext* runtime = nullptr;
    SecurityContext* root = nullptr;
};
StartupContexts makeStartupContexts(
    SecurityContextTable& table, const std::string& contentPath, int rootVersion);
// The URL that names the runtime's own code.
extern const char* const kRuntimeContextUrl;
