// player/input/tests/PointerFixture.h: a drawn stage with a view, a player
// whose clock the test sets, and script hooks that log every mouse event
// ("type@name", with the related node when there is one) and answer the
// interactive settings the test gives each node. Nodes that stand for
// script objects carry the TX3 flag; a node's name is what the log shows.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ClockedPlayer : public NoticePlayer {
public:
    using NoticePlayer::NoticePlayer;
    int32_t clock() override { return now; }
    using CorePlayer::runFrameStep;
    int32_t now = 10000;
    // What the view tells the platform side of the player.
    void setCursorKind(int32_t kind) override { cursorKinds.push_back(kind); }
    bool mouseLockAllowed() override { return allowsMouseLock; }
    void mouseLockChanged(bool locked) override { lockNotices.push_back(locked); }
    std::vector<int32_t> cursorKinds;
    std::vector<bool> lockNotices;
    bool allowsMouseLock = true;
    // Each soft-keyboard pan as "bounds / visible", both "xmin,xmax,ymin,ymax".
    void softKeyboardPan(const SRECT& bounds, const SRECT& visible) override
    {
        pans.push_back(textOf(bounds) + " / " + textOf(visible));
    }
    static std::string textOf(const SRECT& r)
    {
        return std::to_string(r.xmin) + "," + std::to_string(r.xmax) + "," + std::to_string(r.ymin) + ","
            + std::to_string(r.ymax);
    }
    std::vector<std::string> pans;
};

class LoggingHooks final : public InputScriptHooks {
public:
    Interactive interactiveOf(SObject* node) override
    {
        auto found = settings.find(node);
        return found == settings.end() ? Interactive() : found->second;
    }
    bool dispatchMouseEvent(SObject* node, const char* type, bool, bool, SObject* related, int32_t clickCount,
        double, double, bool, bool*) override
    {
        if (!node->isScriptContent())
            return false;
        std::string entry = std::string(type) + "@" + nameOf(node);
        if (related)
            entry += "<" + nameOf(related);
        if (clickCount != 0)
            entry += "#" + std::to_string(clickCount);
        log.push_back(entry);
        if (onEvent)
            onEvent(type);
        return true;
    }
    bool dispatchTouchEvent(SObject* node, const char* type, bool, bool, SObject* related,
        const TouchEventData& record, double, double, bool* prevented) override
    {
        touchIds.push_back(record.id);
        return logged(node, type, related, prevented);
    }
    bool dispatchGestureEvent(SObject* node, const GestureEventData& record, double, double, double, double,
        bool* prevented) override
    {
        return logged(node, record.type, nullptr, prevented);
    }
    bool dispatchKeyboardEvent(SObject* node, const char* type, bool, bool, uint32_t charCode,
        uint32_t keyCode, uint32_t, bool* prevented) override
    {
        const std::string typed
            = std::string(type) + ":" + std::to_string(charCode) + "/" + std::to_string(keyCode);
        return logged(node, typed.c_str(), nullptr, prevented);
    }
    bool dispatchEventOfType(SObject* node, const char* type, bool, bool, bool* prevented) override
    {
        if (onEvent)
            onEvent(type);
        return logged(node, type, nullptr, prevented);
    }
    bool dispatchTextInput(SObject* node, uint32_t code, bool* prevented) override
    {
        return logged(node, ("textInput:" + std::to_string(code)).c_str(), nullptr, prevented);
    }
    // Logs a non-mouse event; its default is prevented when its type (up to
    // any ':') is in prevent.
    bool logged(SObject* node, const char* type, SObject* related, bool* prevented)
    {
        if (prevented)
            *prevented = false;
        if (!node->isScriptContent())
            return false;
        std::string entry = std::string(type) + "@" + nameOf(node);
        if (related)
            entry += "<" + nameOf(related);
        log.push_back(entry);
        const std::string bare = std::string(type).substr(0, std::string(type).find(':'));
        if (prevented && prevent.count(bare))
            *prevented = true;
        return true;
    }
    bool dispatchStageOrientationEvent(
        const char* type, bool cancelable, const char* before, const char* after) override
    {
        log.push_back(std::string(type) + ":" + before + ">" + after);
        return cancelable && prevent.count(type);
    }
    void dispatchFullScreenEvent(bool fullScreen, bool interactive) override
    {
        log.push_back(
            std::string("fullScreen:") + (fullScreen ? "on" : "off") + (interactive ? "+interactive" : ""));
    }
    bool isOnStage(SObject* node) override { return node && !node->hasFlag(SObject::kDetached); }
    void propagationPath(SObject* node, std::vector<SObject*>& out) override
    {
        for (SObject* at = node; at; at = at->parent())
            if (at->isScriptContent())
                out.push_back(at);
    }
    std::string nameOf(SObject* node) const
    {
        auto found = names.find(node);
        return found == names.end() ? "?" : found->second;
    }

    std::map<SObject*, Interactive> settings;
    std::map<SObject*, std::string> names;
    std::vector<std::string> log;
    std::function<void(const char*)> onEvent;
    std::set<std::string> prevent;
    std::vector<int32_t> touchIds;
};

class PointerFixture : public FrameFixture {
protected:
    // Pixels per stage pixel in the raster: view points must be scaled.
    static constexpr int32_t kScale = 2;

    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* collector) override
    {
        return std::make_unique<ClockedPlayer>(collector);
    }
    void SetUp() override
    {
        FrameFixture::SetUp();
        setRasterScale(kScale);
        clocked()->setInputScriptHooks(&hooks);
        clocked()->setMovieReady(true);
        view().setClient(std::make_unique<ViewClient>(kWidth, kHeight));
        stage = top;
        stage->addFlags(SObject::kTX3Thread);
        hooks.names[stage] = "stage";
    }
    void TearDown() override
    {
        clocked()->setInputScriptHooks(nullptr);
        clocked()->mouse().reset();
        FrameFixture::TearDown();
    }
    ClockedPlayer* clocked() { return static_cast<ClockedPlayer*>(player()); }
    View& view() { return list->view(); }
    MouseState& mouse() { return clocked()->mouse(); }

    // A script sprite named name under parent (the stage by default) with a
    // solid square of side pixels at (x, y) pixels in its own space.
    SObject* sprite(const char* spriteName, int32_t x, int32_t y, int32_t side, SObject* parent = nullptr)
    {
        SObject* node = container(CharacterDefinition::kSprite, spriteName, parent);
        node->addFlags(SObject::kTX3Thread);
        square(node, x, y, side);
        return node;
    }
    // A button character of older content with a square as its shown state.
    SObject* button(const char* buttonName, int32_t x, int32_t y, int32_t side)
    {
        SObject* node = container(CharacterDefinition::kButton, buttonName, nullptr);
        square(node, x, y, side);
        return node;
    }
    void square(SObject* parent, int32_t x, int32_t y, int32_t side)
    {
        const int32_t x0 = x * 20, y0 = y * 20, x1 = (x + side) * 20, y1 = (y + side) * 20;
        place(rectangle(x0, x1, y0, y1, 0xFF3050A0), 1, SRECT { x0, x1, y0, y1 }, parent);
    }
    SObject* container(int32_t kind, const char* nodeName, SObject* parent)
    {
        SObject* node = shapeNode(kind);
        level0()->removeChild(node);
        node->setFlag(SObject::kVisible, true);
        node->depth = ++m_depth;
        (parent ? parent : stage)->appendChild(node);
        node->invalidate();
        hooks.names[node] = nodeName;
        return node;
    }
    // Draws the stage so that hit tests see the nodes' current bounds.
    void draw() { list->render(); }
    std::string events() const
    {
        std::string out;
        for (const std::string& entry : hooks.log)
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }
    void clearLog() { hooks.log.clear(); }
    // A touch: a forced move, then down; and the matching up.
    void press(int32_t x, int32_t y)
    {
        view().onMouseMove(x, y, true, false);
        view().onMouseDown(x, y, 1);
    }

    LoggingHooks hooks;
    SObject* stage = nullptr;

private:
    int32_t m_depth = 0;
};
