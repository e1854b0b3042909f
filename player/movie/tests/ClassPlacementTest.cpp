// player/movie/tests/ClassPlacementTest.cpp: PlaceObject3 naming a class:
// the character bound to it in the movie's domain is placed (a bitmap
// wrapped with the image flag); a class without a character, a non-bitmap
// with the image flag, or a legacy movie's flag place nothing of it.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/tests/TimelineSupport.h"

#include <map>
#include <string>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

// Answers the characters bound to class names, as the VM binding would.
class ClassBinding final : public QuietBinding {
public:
    CharacterDefinition* findCharacterForClass(ScriptPlayer* movie, const char* className) override
    {
        asked += std::string(className) + ";";
        const auto found = classes.find(className);
        return found == classes.end() ? nullptr : movie->findCharacter(found->second);
    }
    std::map<std::string, uint16_t> classes;
    std::string asked;
};

class ClassPlacementTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        auto made = std::make_unique<ClassBinding>();
        binding = made.get();
        binding->classes = { { "Ball", 1 } };
        player()->setVMBinding(std::move(made));
    }
    ClassBinding* binding = nullptr;
};

TEST_F(ClassPlacementTest, AClassNamePlacesItsBoundCharacter)
{
    const struct {
        const char* className;
        bool tx3;
        bool placed;
        const char* asked;
    } cases[] = {
        { "Ball", true, true, "Ball;" }, { "Unbound", true, false, "Unbound;" },
        { "Ball", false, false, "" }, // legacy movies read no class name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.tx3 ? " tx3" : " legacy"));
        binding->asked.clear();
        TagStream tags;
        defineShape(tags, 1);
        qmvwriter::Placement place;
        place.version = 3;
        place.depth = 1;
        place.className = c.className;
        qmvwriter::appendPlaceObject(tags, place);
        tags.showFrame();
        auto movie = loadMovie(player(), movieBytes(tags, 10, c.tx3));
        movie->advanceFrame();
        SObject* node = childAtDepth(movie->rootObject(), 1);
        EXPECT_EQ(node != nullptr, c.placed);
        if (node && c.placed) {
            EXPECT_EQ(node->character(), movie->findCharacter(1));
        }
        EXPECT_EQ(binding->asked, c.asked);
    }
}

} // namespace
