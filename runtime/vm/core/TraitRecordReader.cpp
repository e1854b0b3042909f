// runtime/vm/core/TraitRecordReader.cpp
#include "runtime/vm/core/TraitRecordReader.h"

namespace tvmplus {

// Decodes seven bits per byte, lowest group first: the bytes AC 02 give 0x2C + (2 << 7) = 300. On
// failure value is left unwritten, but p may already have moved past the bytes consumed.
bool TraitRecordReader::readU30(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
    uint64_t v = 0;
    // Shifts 0 to 28 allow five bytes; a fifth byte with its high bit still set fails.
    for (int shift = 0; shift < 35; shift += 7) {
        if (!p || p >= end)
            return false;
        const uint8_t b = *p++;
        // Five groups make 35 bits, so the sum is kept in 64 bits for the range check to see any
        // excess.
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            if (v >= (uint64_t(1) << 30))
                return false;
            value = uint32_t(v);
            return true;
        }
    }
    return false;
}

const uint8_t* TraitRecordReader::afterU30(const uint8_t* p, const uint8_t* end)
{
    uint32_t ignored;
    return readU30(p, end, ignored) ? p : nullptr;
}

const uint8_t* TraitRecordReader::instanceTraitsTable(const uint8_t* record, const uint8_t* end)
{
    constexpr uint8_t kHasProtectedNamespace = 0x08;
    const uint8_t* p = record;
    uint32_t v;
    if (!readU30(p, end, v) || !readU30(p, end, v) || p >= end) // name, base name
        return nullptr;
    const uint8_t flags = *p++;
    if ((flags & kHasProtectedNamespace) && !readU30(p, end, v))
        return nullptr;
    uint32_t interfaces;
    if (!readU30(p, end, interfaces))
        return nullptr;
    // A count larger than the bytes can hold ends at the first failed read.
    for (uint32_t i = 0; i < interfaces; ++i)
        if (!readU30(p, end, v))
            return nullptr;
    return readU30(p, end, v) ? p : nullptr; // the instance initialiser
}

TraitRecordReader::TraitRecordReader(const uint8_t* table, const uint8_t* end)
    : m_p(table)
    , m_end(end)
{
    m_ok = readU30(m_p, m_end, m_count);
    if (!m_ok)
        m_count = 0;
}

bool TraitRecordReader::next(TraitRecord& out)
{
    if (!m_ok || m_read >= m_count)
        return false;
    // Filled locally, so out keeps its old contents when a record turns out malformed.
    TraitRecord r;
    uint32_t ignored;
    bool good = readU30(m_p, m_end, r.nameIndex) && m_p < m_end;
    if (good) {
        const uint8_t kindByte = *m_p++;
        // A kind byte of 0x26 splits into kind 6 (const) and attributes 0x20 (override).
        r.kind = TraitKind(kindByte & 0x0F);
        r.attributes = uint8_t(kindByte & 0xF0);
        switch (r.kind) {
        case kTraitSlot:
        case kTraitConst:
            good = readU30(m_p, m_end, r.slotId) && readU30(m_p, m_end, r.typeIndex)
                && readU30(m_p, m_end, r.valueIndex);
            if (good && r.valueIndex) {
                good = m_p < m_end;
                if (good)
                    r.valueKind = *m_p++;
            }
            break;
        case kTraitMethod:
        case kTraitGetter:
        case kTraitSetter:
            good = readU30(m_p, m_end, ignored) && readU30(m_p, m_end, r.methodIndex);
            break;
        case kTraitClass:
            good = readU30(m_p, m_end, r.slotId) && readU30(m_p, m_end, r.classIndex);
            break;
        case kTraitFunction:
            good = readU30(m_p, m_end, r.slotId) && readU30(m_p, m_end, r.methodIndex);
            break;
        default:
            good = false; // no layout known for the kind: nothing after it can be read
            break;
        }
    }
    if (good && (r.attributes & TraitRecord::kMetadata)) {
        // Taken before the count is read, because readU30 advances m_p.
        r.metadata = m_p;
        uint32_t n = 0;
        good = readU30(m_p, m_end, n);
        // The indices are skipped only to leave m_p at the next record.
        for (uint32_t i = 0; good && i < n; ++i)
            good = readU30(m_p, m_end, ignored);
    }
    if (!good) {
        // Failure is permanent: m_p may stand inside a record, so later calls must not resume from
        // it. count() still gives the declared number.
        m_ok = false;
        return false;
    }
    ++m_read;
    out = r;
    return true;
}

} // namespace tvmplus
