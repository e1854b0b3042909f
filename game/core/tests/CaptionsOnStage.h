// game/core/tests/CaptionsOnStage.h: the captions a screen shows (the
// stand-in art's static texts), found by walking the display list, with
// where each lies on the stage, and the pairs of them that overlap: words
// a person cannot read.
#pragma once

#include "game/core/ScriptCalls.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tvmplus::gametest::onstage {

struct Caption {
    std::string path; // names from the stage down, to the caption's parent
    SRECT box; // on the stage, in twips
};

class CaptionWalk {
public:
    explicit CaptionWalk(Toplevel* t)
        : m_t(t)
    {
    }

    // The captions shown under the list's root, in display order.
    std::vector<Caption> captions(DisplayList* list)
    {
        std::vector<Caption> found;
        for (SObject* child = list->top()->firstChild(); child; child = child->nextSibling())
            walk(child, "", found);
        return found;
    }

    // Each pair of captions on the stage (width by height twips) whose
    // boxes overlap by more than slack twips both ways, a line each (""
    // when none).
    std::string overlapping(DisplayList* list, int32_t width, int32_t height, int32_t slack)
    {
        std::vector<Caption> all = captions(list);
        std::erase_if(all, [&](const Caption& c) {
            return c.box.xmax <= 0 || c.box.ymax <= 0 || c.box.xmin >= width || c.box.ymin >= height;
        });
        std::string lines;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                const SRECT& a = all[i].box;
                const SRECT& b = all[j].box;
                const int32_t across = std::min(a.xmax, b.xmax) - std::max(a.xmin, b.xmin);
                const int32_t down = std::min(a.ymax, b.ymax) - std::max(a.ymin, b.ymin);
                if (across > slack && down > slack)
                    lines += all[i].path + "  over  " + all[j].path + "\n";
            }
        return lines;
    }

private:
    std::string nameOf(SObject* node)
    {
        ScriptObject* object = node->scriptObject();
        if (!object)
            return "?";
        const Atom name = game::get(m_t, object->toAtom(), "name");
        return StringUtf8Copy(m_t->core()->atomToString(name)).c_str();
    }

    void walk(SObject* node, const std::string& parentPath, std::vector<Caption>& found)
    {
        if (!(node->flags() & SObject::kVisible) || (node->flags() & SObject::kMask))
            return;
        const CharacterDefinition* character = node->character();
        if (character && character->kind == CharacterDefinition::kStaticText) {
            SRECT box;
            node->getConcatenatedMatrix(true).transformRect(character->bounds, &box);
            found.push_back({ parentPath, box });
            return;
        }
        const std::string path = parentPath + "/" + nameOf(node);
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            walk(child, path, found);
    }

    Toplevel* m_t;
};

} // namespace tvmplus::gametest::onstage
