// text/classic/PlayerVariableBindings.cpp: the player's side of fields bound
// to variables: names resolve from the field's timeline, the player keeps
// the table of bound fields, and values pass as text inside an action frame
// of the field's movie under that movie's security context.
#include "text/classic/PlayerVariableBindings.h"

#include "legacy/objects/ActionContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"

#include "text/classic/RichEdit.h"
#include "text/classic/VariableBindingHost.h"
#include <algorithm>
#include <cctype>

namespace variablebindings {

// The timeline a field's variable names are relative to: the clip the
// field's node sits in. A field of version 6 and later has a timeline of
// its own that names nothing.
ScriptThread* timelineOf(RichEdit& field)
{
    SObject* node = field.node();
    if (!node)
        return nullptr;
    if (SObject* parent = node->parent(); parent && parent->thread())
        return parent->thread();
    ScriptThread* own = node->thread();
    return own && own->rootObject() != node ? own : nullptr;
}

// Runs work inside an action frame of the field's movie version, under the
// security context of the timeline's movie.
template <typename Work> void inActionFrame(CorePlayer& player, ScriptThread* timeline, Work work)
{
    SecurityContextScope scope(&player, player.clipRootSecurityContext(timeline));
    ActionContext* previous = player.currentActionContext();
    ActionContext* frame = ActionContext::create(&player, 0);
    frame->version = uint8_t(std::clamp(player.clipMovieVersion(timeline), 0, 255));
    player.setCurrentActionContext(frame);
    work();
    player.setCurrentActionContext(previous);
}

class PlayerBindings final : public VariableBindingHost {
public:
    bool resolvePath(RichEdit& field, const std::string& name, std::string* path) override
    {
        CorePlayer* player = field.player();
        ScriptThread* timeline = timelineOf(field);
        if (!player || !timeline || (field.movie() && field.movie()->isTX3()))
            return false;
        *path = player->canonicalVariablePath(timeline, name.c_str());
        return true;
    }

    void registerField(RichEdit& field, const std::string& path) override
    {
        if (CorePlayer* player = field.player())
            CorePlayer::bindVariable(player->editTextTable(), path.c_str(), &field);
    }

    void unregisterField(RichEdit& field, const std::string& path) override
    {
        if (CorePlayer* player = field.player(); player && !player->editTextTableEmpty())
            CorePlayer::unbindVariable(player->editTextTable(), path.c_str(), &field);
    }

    bool readText(RichEdit& field, const std::string& path, std::string* text) override
    {
        CorePlayer* player = field.player();
        ScriptThread* timeline = timelineOf(field);
        if (!player || !timeline)
            return false;
        bool found = false;
        inActionFrame(*player, timeline, [&] {
            char* value
                = player->getVariableText(player->clipObject(timeline), player->internString(path.c_str()));
            if (value) {
                *text = value;
                found = true;
            }
            VHgc::systemFree(value);
        });
        return found;
    }

    void writeText(RichEdit& field, const std::string& path, const std::string& text) override
    {
        CorePlayer* player = field.player();
        ScriptThread* timeline = timelineOf(field);
        if (!player || !timeline)
            return;
        inActionFrame(
            *player, timeline, [&] { player->setVariableFromStrings(timeline, path.c_str(), text.c_str()); });
        // The other fields of the path follow, whichever object the
        // assignment reached.
        player->markBoundTextFields(path);
    }

    void restoreFocus(RichEdit& field) override
    {
        SObject* node = field.node();
        ScriptThread* timeline = timelineOf(field);
        DisplayList* list = timeline ? timeline->displayList() : nullptr;
        if (!list || field.variablePath.empty())
            return;
        const TextFocusSnapshot& kept = list->rememberedTextFocus();
        if (!kept.valid || kept.depth != node->depth
            || !equalsIgnoringCase(kept.variablePath, field.variablePath))
            return;
        field.setSelection(kept.selectionBegin, kept.selectionEnd, true, false, false, true);
        field.setScrollH(kept.scrollH);
        field.scrollV = std::clamp(kept.scrollV, 0, field.getMaxScrollV());
        list->moveTextFocus(node);
        node->invalidate(SObject::kContentChanged);
    }

private:
    static bool equalsIgnoringCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
        });
    }
};

} // namespace variablebindings

void installPlayerVariableBindings()
{
    static variablebindings::PlayerBindings bindings;
    VariableBindingHost::setHost(&bindings);
}
