// game/customers/tests/GalleryFixture.h: the customer gallery over a new save
// slot: customers met by registry index, the screen's width, the portrait
// sheet, the gallery opened in a container on the stage, and taps on the
// stage as the player's finger gives them.
#pragma once

#include "game/core/tests/DayEndFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tvmplus::gametest {

class GalleryFixture : public DayEndFixture {
protected:
    using DayEndFixture::DayEndFixture;
    Atom user() { return get(module(), "userData"); }
    Atom registry() { return get(module(), "customerData"); }
    // A per-customer list of the save record: 117 entries of fill, with the
    // given customers' entries set.
    void setRecord(const char* field, double fill, const std::vector<std::pair<int, double>>& entries = {})
    {
        std::vector<double> values(117, fill);
        for (const auto& [index, value] : entries)
            values[size_t(index)] = value;
        put(user(), field, game::numbers(m_t, values)->toAtom());
    }
    // A new slot whose met customers are those given, each served once.
    void meet(const std::vector<int>& customers)
    {
        newSlot();
        standSound();
        std::vector<std::pair<int, double>> met;
        for (int c : customers)
            met.push_back({ c, 1 });
        setRecord("customersUnlocked", 0, met);
        setRecord("customerVisits", 0, met);
        setRecord("customerFirstVisit", 0, met);
        for (const char* field : { "customerStars", "customerSeals", "customerSecondOutfits" })
            setRecord(field, 0);
        setRecord("customerWearing", 1);
    }
    // The first n customers after the closers (8 on).
    static std::vector<int> regulars(int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(8 + i);
        return out;
    }
    // The screen w layout units wide, centred on the 480 of the stage.
    void setWidth(double w)
    {
        put(module(), "OFFSCREEN_LEFT", num(-(w - 480) / 2));
        put(module(), "OFFSCREEN_RIGHT", num(480 + (w - 480) / 2));
    }
    void makeSheet(double upscale = 1)
    {
        put(module(), "upscaleAmount", num(upscale));
        call(registry(), "generateCustomerBitmap");
    }
    // The gallery in a container on the stage, as a host opens it.
    Atom open(Atom params = kNullAtom)
    {
        m_container = game::construct(m_t, "vexa.display.MovieClip");
        call(module(), "addChild", { m_container });
        m_gallery
            = game::construct(m_t, "verodIred.screens.CustomerScreen", { module(), m_container, params });
        // Held by the stage between frames (a field here is no root).
        put(m_container, "gallery", m_gallery);
        return m_gallery;
    }
    Atom art(const char* path)
    {
        Atom at = get(m_gallery, "clip");
        std::string rest = path;
        while (!rest.empty()) {
            const size_t dot = rest.find('.');
            at = get(at, rest.substr(0, dot).c_str());
            rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        }
        return at;
    }
    std::string textAt(const char* path) { return textOf(get(art(path), "text")); }
    double frameOf(const char* path) { return numberOf(art(path), "currentFrame"); }
    std::vector<double> numbersOf(Atom vector)
    {
        std::vector<double> out;
        for (int i = 0, n = int(numberOf(vector, "length")); i < n; ++i)
            out.push_back(m_t->core()->atomToNumber(get(vector, std::to_string(i).c_str())));
        return out;
    }
    // The stage pixel of a point of object.
    std::pair<int, int> onStage(Atom object, double x, double y)
    {
        const Atom point
            = call(object, "localToGlobal", { game::construct(m_t, "vexa.geom.Point", { num(x), num(y) }) });
        return { int(std::lround(numberOf(point, "x"))), int(std::lround(numberOf(point, "y"))) };
    }
    // Runs a frame, counting them as the scripted input does.
    void step()
    {
        m_session.runFrame();
        ++m_frames;
    }
    // A tap at a stage pixel in the next frame, then work in the movie.
    template <class Work> void tapThen(std::pair<int, int> at, Work work)
    {
        const std::string path = "/tmp/vh-gallery-tap-" + std::to_string(getpid()) + ".txt";
        std::ofstream(path) << (m_frames + 1) << " tap " << at.first << " " << at.second << "\n";
        const bool loaded = m_session.loadInput(path);
        std::remove(path.c_str());
        ASSERT_TRUE(loaded) << m_session.error();
        step();
        ASSERT_EQ(inMovie(work), "");
    }

    Atom m_container = kNullAtom;
    Atom m_gallery = kNullAtom;
    // GameMovieTest's set-up plays two frames.
    int m_frames = 2;
};

} // namespace tvmplus::gametest
