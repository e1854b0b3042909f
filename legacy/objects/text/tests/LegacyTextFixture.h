// legacy/objects/text/tests/LegacyTextFixture.h: a player with the legacy
// text rows registered and a movie of a chosen version whose root shows a
// multiline field at depth 1, with the calls legacy code would make.
#pragma once

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/text/LegacyTextNatives.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/SObject.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/base/TextFormatRecord.h"
#include "text/classic/tests/FieldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace legacytexttest {

using namespace fieldtest;

class LegacyTextFixture : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        installLegacyTextNatives();
        if (!SObjectAuxiliaryData::deleteEditText)
            SObjectAuxiliaryData::deleteEditText = [](RichEdit* edit) { delete edit; };
    }
    void TearDown() override
    {
        m_running.reset();
        movie.reset();
        LegacyPlayerFixture::TearDown();
    }
    // Code of version runs from here on.
    void runAs(int version)
    {
        m_running.reset();
        m_running = std::make_unique<RunningCode>(player(), version);
    }
    // A movie of version whose root shows a multiline field "field" of
    // 200 x 100 pixels at depth 1, with code of that version running.
    void playFieldMovie(uint32_t version, bool wordWrap = false)
    {
        qmvwriter::TagStream tags;
        qmvwriter::EditTextDefinition def;
        def.id = 6;
        def.bounds = { 0, 4000, 0, 2000 };
        def.multiline = true;
        def.wordWrap = wordWrap;
        qmvwriter::appendDefineEditText(tags, def);
        qmvwriter::Placement place;
        place.depth = 1;
        place.characterId = 6;
        place.name = "field";
        qmvwriter::appendPlaceObject(tags, place);
        tags.showFrame();
        m_running.reset();
        movie.reset();
        movie = timelinetest::playMovie(player(), tags, 1, version);
        runAs(int(version));
    }
    SObject* movieRoot() { return movie->rootObject(); }
    SObject* child(const char* wanted)
    {
        for (SObject* each = movieRoot()->firstChild(); each; each = each->nextSibling())
            if (nameOf(each) == wanted)
                return each;
        return nullptr;
    }
    // The root movie exports a font "Face", so that formats naming it
    // measure with the fixture font's outlines.
    void exportFace()
    {
        ScriptPlayer* root = player()->rootMovie();
        CharacterDefinition* face = root->character(2);
        if (!face)
            face = root->defineCharacter(2, CharacterDefinition::kFont);
        ASSERT_NE(face, nullptr);
        root->exportCharacter("Face", face);
    }
    RichEdit* fieldOf(SObject* node) { return node ? fieldOfNode(node, player()) : nullptr; }
    // A counted reference for the test, as a member holding it would.
    LegacyScriptObject* keep(LegacyScriptObject* object)
    {
        if (object)
            object->incrementRef();
        return object;
    }
    // A plain object with a prototype of its own, as `new` makes.
    LegacyScriptObject* newInstance()
    {
        LegacyScriptObject* made = keep(newObject());
        made->setProto(object(keep(newObject())), 0);
        return made;
    }

    struct Outcome {
        ScriptAtom result;
        ScriptAtom self;
    };
    Outcome call(uint32_t classNumber, uint64_t id, std::vector<ScriptAtom> arguments, ScriptAtom self,
        bool constructor = false, ScriptThread* clip = nullptr)
    {
        LegacyNativeCall record;
        record.player = player();
        record.clip = clip;
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.methodId = id;
        record.thisValue = self;
        record.constructor = constructor;
        findNativeDispatcher(classNumber)(record);
        return { record.result, record.thisValue };
    }
    ScriptAtom method(uint32_t classNumber, uint64_t id, ScriptAtom self,
        std::vector<ScriptAtom> arguments = {}, ScriptThread* clip = nullptr)
    {
        return call(classNumber, id, std::move(arguments), self, false, clip).result;
    }
    // new TextFormat(arguments...).
    LegacyScriptObject* textFormat(std::vector<ScriptAtom> arguments = {})
    {
        LegacyScriptObject* made = newInstance();
        call(kNativeClassTextFormat, 0, std::move(arguments), object(made), true);
        return made;
    }
    // format.property (getter id) and format.property = value (setter id).
    ScriptAtom read(uint32_t classNumber, LegacyScriptObject* self, uint64_t getter)
    {
        return method(classNumber, getter, object(self));
    }
    void write(uint32_t classNumber, LegacyScriptObject* self, uint64_t getter, ScriptAtom value)
    {
        method(classNumber, getter + 1, object(self), { value });
    }
    static TextFormatRecord* recordOf(LegacyScriptObject* format)
    {
        return static_cast<TextFormatRecord*>(format->nativeData());
    }
    // The global class "TextFormat" whose prototype the text-field natives
    // give the formats they return, as the legacy class library sets it up.
    void defineTextFormatClass()
    {
        LegacyScriptObject* global = player()->getGlobalObject(true);
        LegacyScriptObject* classObject = keep(newObject());
        classObject->setMemberByName("prototype", object(keep(newObject())), 0);
        global->setMemberByName("TextFormat", object(classObject), 0);
    }

    FixtureFont font { fixtureCodes(), 10240 };
    FixtureFontScope scope { &font };
    std::unique_ptr<ScriptPlayer> movie;

private:
    std::unique_ptr<RunningCode> m_running;
};

} // namespace legacytexttest
