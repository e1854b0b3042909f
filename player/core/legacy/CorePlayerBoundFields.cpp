// player/core/legacy/CorePlayerBoundFields.cpp: text fields bound to
// variables of the older script generation. The table maps a canonical
// variable path to the first field bound to it; an assignment marks the
// path's fields and queues the path, and once a frame (or when script reads
// the variable back first) the fields pull the new value in.
#include "player/core/CorePlayer.h"
#include "player/core/StringHashTable.h"
#include "player/display/DisplayList.h"
#include "player/display/TextFieldNodeHooks.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/base/BoundVariableLink.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace boundfields {

// Fifteen buckets: a movie binds a handful of fields. Paths compare
// without case, as the older generation names variables.
constexpr int32_t kTableBuckets = 15;

// The fields of a chain, collected first: an update may run script that
// binds or unbinds fields.
std::vector<BoundVariableLink*> chainOf(StringHashTable& table, const std::string& path)
{
    std::vector<BoundVariableLink*> fields;
    void* head = nullptr;
    if (table.lookup(path.c_str(), &head))
        for (auto* each = static_cast<BoundVariableLink*>(head); each; each = each->nextBound)
            fields.push_back(each);
    return fields;
}

bool samePath(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
    });
}

} // namespace boundfields

StringHashTable& CorePlayer::editTextTable()
{
    if (!m_editTextTable)
        m_editTextTable = std::make_unique<StringHashTable>(
            boundfields::kTableBuckets, StringHashTable::kIgnoreCase | StringHashTable::kOwnsKeys);
    return *m_editTextTable;
}

bool CorePlayer::editTextTableEmpty()
{
    return !m_editTextTable || m_editTextTable->count() == 0;
}

std::string CorePlayer::memberPathText(ScriptThread* thread, ScriptAtom name)
{
    char* text = valueToNewCString(name);
    std::string path = canonicalVariablePath(thread, text ? text : "");
    VHgc::systemFree(text);
    return path;
}

bool CorePlayer::markBoundTextFields(const std::string& path)
{
    if (editTextTableEmpty() || path.empty())
        return false;
    const std::vector<BoundVariableLink*> fields = boundfields::chainOf(*m_editTextTable, path);
    if (fields.empty())
        return false;
    for (BoundVariableLink* field : fields)
        field->markVariableChanged();
    const auto same = [&](const std::string& each) { return boundfields::samePath(each, path); };
    if (std::none_of(m_pendingVariableChanges.begin(), m_pendingVariableChanges.end(), same))
        m_pendingVariableChanges.push_back(path);
    return true;
}

void CorePlayer::clearBoundTextFields(const std::string& path)
{
    if (editTextTableEmpty())
        return;
    for (BoundVariableLink* field : boundfields::chainOf(*m_editTextTable, path))
        field->variableDeleted();
}

const char* CorePlayer::boundFieldText(const std::string& path)
{
    if (editTextTableEmpty())
        return nullptr;
    const std::vector<BoundVariableLink*> fields = boundfields::chainOf(*m_editTextTable, path);
    if (fields.empty())
        return nullptr;
    m_boundFieldText = fields.front()->boundText();
    return m_boundFieldText.c_str();
}

SObject* CorePlayer::boundFieldNode(const std::string& path)
{
    if (editTextTableEmpty())
        return nullptr;
    const std::vector<BoundVariableLink*> fields = boundfields::chainOf(*m_editTextTable, path);
    return fields.empty() ? nullptr : fields.front()->boundNode();
}

void CorePlayer::updateTextFieldsForVariable(const std::string& path)
{
    if (editTextTableEmpty())
        return;
    for (BoundVariableLink* field : boundfields::chainOf(*m_editTextTable, path)) {
        // A field an earlier update unbound is no longer on the chain.
        const std::vector<BoundVariableLink*> now = boundfields::chainOf(*m_editTextTable, path);
        if (std::find(now.begin(), now.end(), field) != now.end())
            field->updateFromBoundVariable();
    }
}

void CorePlayer::flushVariableBinding(const std::string& path)
{
    const auto found = std::find_if(m_pendingVariableChanges.begin(), m_pendingVariableChanges.end(),
        [&](const std::string& each) { return boundfields::samePath(each, path); });
    if (found == m_pendingVariableChanges.end())
        return;
    const std::string pending = *found;
    m_pendingVariableChanges.erase(found);
    updateTextFieldsForVariable(pending);
}

void CorePlayer::updateTextFieldVariables()
{
    if (m_textVariableUpdates)
        return;
    ++m_textVariableUpdates;
    // Changes made by script the updates run wait for the next frame.
    std::vector<std::string> pending;
    pending.swap(m_pendingVariableChanges);
    for (const std::string& path : pending)
        updateTextFieldsForVariable(path);
    // The focused field shows its selection over the text it now holds.
    if (DisplayList* list = mainDisplayList())
        if (SObject* focus = list->textFocus())
            if (const auto refresh = textFieldNodeHooks().refreshSelection)
                refresh(focus);
    --m_textVariableUpdates;
}

void CorePlayer::releaseBoundTextFields()
{
    m_pendingVariableChanges.clear();
    if (!m_editTextTable)
        return;
    std::vector<BoundVariableLink*> fields;
    m_editTextTable->forEach(
        [](void* value, void* out) {
            for (auto* each = static_cast<BoundVariableLink*>(value); each; each = each->nextBound)
                static_cast<std::vector<BoundVariableLink*>*>(out)->push_back(each);
        },
        &fields);
    m_editTextTable->removeAll();
    for (BoundVariableLink* field : fields)
        field->forgetBinding();
}
