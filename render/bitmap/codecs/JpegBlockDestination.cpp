// render/bitmap/codecs/JpegBlockDestination.cpp
#include "render/bitmap/codecs/JpegBlockDestination.h"

// Passes the codec's output to the sink in blocks. attachTo must run before compression starts;
// the codec then resets the block, empties it each time it fills and hands over the rest at the
// end. The object itself holds the block and the manager, so it must outlast the compression.
JpegBlockDestination::JpegBlockDestination(Sink sink, void* context)
    : m_sink(sink)
    , m_context(context)
{
    m_manager.base.init_destination = initDestination;
    m_manager.base.empty_output_buffer = emptyOutputBuffer;
    m_manager.base.term_destination = termDestination;
    m_manager.owner = this;
}

void JpegBlockDestination::attachTo(jpeg_compress_struct* codec)
{
    codec->dest = &m_manager.base;
}

JpegBlockDestination* JpegBlockDestination::ownerOf(j_compress_ptr codec)
{
    // base is the first member of Manager, so the codec's pointer is the
    // Manager's.
    return reinterpret_cast<Manager*>(codec->dest)->owner;
}

void JpegBlockDestination::initDestination(j_compress_ptr codec)
{
    JpegBlockDestination* self = ownerOf(codec);
    codec->dest->next_output_byte = self->m_block;
    codec->dest->free_in_buffer = kBlockSize;
}

boolean JpegBlockDestination::emptyOutputBuffer(j_compress_ptr codec)
{
    // The codec calls this with the whole block full, whatever
    // free_in_buffer says.
    JpegBlockDestination* self = ownerOf(codec);
    if (self->m_sink)
        self->m_sink(self->m_context, self->m_block, kBlockSize);
    codec->dest->next_output_byte = self->m_block;
    codec->dest->free_in_buffer = kBlockSize;
    // TRUE tells the codec that the block was emptied; FALSE would suspend it.
    return TRUE;
}

void JpegBlockDestination::termDestination(j_compress_ptr codec)
{
    JpegBlockDestination* self = ownerOf(codec);
    // With 4000 bytes still free, 96 go out; an empty last block does not reach the sink.
    const size_t used = kBlockSize - codec->dest->free_in_buffer;
    if (used && self->m_sink)
        self->m_sink(self->m_context, self->m_block, used);
    codec->dest->free_in_buffer = kBlockSize;
}
