// bench/ShapeCharacters.h: shape characters a benchmark's stage shows, each
// a DefineShape3 body the stage keeps, served to the display list through
// the character record source while the set is installed (one at a time).
#pragma once

#include "player/display/CharacterRecordSource.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/SharedDataBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vhbench {

class ShapeCharacters {
public:
    ShapeCharacters()
    {
        s_installed = this;
        setCharacterRecordSource(&recordOf);
    }
    ~ShapeCharacters()
    {
        setCharacterRecordSource(nullptr);
        s_installed = nullptr;
        for (SharedDataBuffer* buffer : m_buffers)
            SharedDataBuffer::release(buffer);
    }
    ShapeCharacters(const ShapeCharacters&) = delete;
    ShapeCharacters& operator=(const ShapeCharacters&) = delete;

    // A new character drawn from body (a tag body without its header).
    CharacterDefinition* add(std::vector<uint8_t> body)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        m_bodies.push_back(std::move(body));
        m_buffers.push_back(SharedDataBuffer::create(
            m_bodies.back().data(), int32_t(m_bodies.back().size()), false, nullptr));
        return m_characters.back().get();
    }

private:
    static bool recordOf(const CharacterDefinition* character, ShapeDrawRequest* request)
    {
        for (size_t i = 0; i < s_installed->m_characters.size(); ++i) {
            if (s_installed->m_characters[i].get() == character) {
                request->tagCode = 32;
                request->data = s_installed->m_buffers[i];
                request->movieVersion = 10;
                return true;
            }
        }
        return false;
    }

    static inline ShapeCharacters* s_installed = nullptr;
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<std::vector<uint8_t>> m_bodies;
    std::vector<SharedDataBuffer*> m_buffers;
};

} // namespace vhbench
