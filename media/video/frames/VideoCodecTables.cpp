// media/video/frames/VideoCodecTables.cpp
#include "media/video/frames/VideoCodecTables.h"

#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263QuantTables.h"

#include <mutex>

namespace {

// Each function here holds one mutex, the codec library's own, while it changes the references on
// the shared tables, so table building, freeing and handle creation do not overlap between
// threads. A std::mutex cannot be locked twice by one thread, so these functions call the codec
// directly and not one another.
std::mutex& tablesLock()
{
    return h263LibraryLock();
}

} // namespace

bool acquireH263DecoderTables()
{
    std::lock_guard<std::mutex> hold(tablesLock());
    return h263AcquireDequantTable() == 0;
}

void releaseH263DecoderTables()
{
    std::lock_guard<std::mutex> hold(tablesLock());
    h263ReleaseDequantTable();
}

bool acquireH263EncoderTables()
{
    std::lock_guard<std::mutex> hold(tablesLock());
    // A failed acquisition takes no reference.
    if (h263AcquireDequantTable() != 0)
        return false;
    if (h263AcquireQuantTable() != 0) {
        // Gives the first reference back, because a caller told false releases nothing.
        h263ReleaseDequantTable();
        return false;
    }
    return true;
}

void releaseH263EncoderTables()
{
    std::lock_guard<std::mutex> hold(tablesLock());
    h263ReleaseQuantTable();
    h263ReleaseDequantTable();
}

VideoCodecContext* createSorensonDecoderHandle(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> hold(tablesLock());
    if (h263AcquireDequantTable() != 0)
        return nullptr;
    // The table reference is taken first; if no handle can be made, it is returned below.
    VideoCodecContext* handle = h263CreateDecoder(width, height);
    if (!handle)
        h263ReleaseDequantTable();
    return handle;
}

void destroySorensonDecoderHandle(VideoCodecContext* handle)
{
    if (!handle)
        return;
    std::lock_guard<std::mutex> hold(tablesLock());
    h263DestroyDecoder(handle);
    h263ReleaseDequantTable();
}

void freeSorensonDecodingTables()
{
    std::lock_guard<std::mutex> hold(tablesLock());
    // Repeats until the codec reports nothing above zero, however many holders remain.
    while (h263ReleaseTables() > 0) { }
}
