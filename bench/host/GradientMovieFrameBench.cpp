// bench/host/GradientMovieFrameBench.cpp
//
// A frame of the 960 x 640 movie of 200 moving gradient shapes (ten
// eight-curve blobs with linear and radial fills of three stops, every
// placement moved every frame; made at build time by make_gradient_movie.py)
// played by the host session in software mode as `parlour` plays it: the
// timeline's step, the frame painted (what changed) and presented onto the
// stage layer, no PNG written. Beside it cairo draws the same frame from
// the same description: the background, then every shape's path (the
// quadratics raised to cubics) filled with the same gradient, anti-aliased,
// on an image surface. Both repaint the whole stage: ours paints the
// rectangles that changed, and the moved shapes' old and new bounds merge
// into the whole stage every frame. Ours also steps the timeline, presents
// and reads the frame back, which cairo is spared. "shapesShare" is the
// share of the stage the shapes cover; "ms" is one frame of ours; "ratio"
// ours / cairo's.
//
// BM_GradientMovieFrameUnpresented paints the same frames and leaves the
// layer unpresented, as a headless run does for the frames it does not
// write: the texture still takes every band committed, but the quad is not
// drawn through the system's GL driver and nothing is read back. Beside the
// first, it shows what the present costs and what the rest of the frame
// (the timeline's step, the render data and the raster) does.
#include "bench/BenchPeer.h"
#include "bench/host/PaintedShare.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/HostSession.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace gradientmovieframe {

constexpr int32_t kWidth = 960, kHeight = 640;

struct Stop {
    double offset, r, g, b, a;
};

// One shape of the description: its fill and its outline, in twips.
struct Blob {
    bool linear = true;
    std::vector<Stop> stops;
    double a = 1, b = 0, c = 0, d = 1;
    double startX = 0, startY = 0;
    std::vector<double> curves; // control x, y, anchor x, y (absolute), per curve
};

struct Movie {
    std::vector<Blob> blobs; // by id - 1
    // Per frame, per depth: the blob and the position in pixels.
    struct Placed {
        int32_t blob;
        double x, y;
    };
    std::vector<std::vector<Placed>> frames;
};

double hexByte(const std::string& s, size_t at)
{
    return double(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0;
}

// The option's value after key= in the line's words.
std::string option(const std::vector<std::string>& words, const std::string& key)
{
    for (const std::string& w : words)
        if (w.compare(0, key.size() + 1, key + "=") == 0)
            return w.substr(key.size() + 1);
    return {};
}

void pair(const std::string& value, double& first, double& second)
{
    std::sscanf(value.c_str(), "%lf,%lf", &first, &second);
}

// Reads the lines the movie's script writes (its own subset of the
// description language), enough to draw its frames.
Movie readMovie(const char* path)
{
    Movie movie;
    std::ifstream in(path);
    std::string line;
    Blob* blob = nullptr;
    double x = 0, y = 0;
    std::vector<Movie::Placed> frame;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "shape") {
            movie.blobs.emplace_back();
            blob = &movie.blobs.back();
        } else if (w[0] == "fill" && blob) {
            blob->linear = w[1] == "linear";
            std::stringstream stops(option(w, "stops"));
            for (std::string stop; std::getline(stops, stop, ',');) {
                const size_t colon = stop.find(':');
                const std::string hex = stop.substr(colon + 2);
                blob->stops.push_back({ std::stod(stop.substr(0, colon)) / 255.0, hexByte(hex, 0),
                    hexByte(hex, 2), hexByte(hex, 4), hex.size() >= 8 ? hexByte(hex, 6) : 1.0 });
            }
            pair(option(w, "scale"), blob->a, blob->d);
            pair(option(w, "skew"), blob->b, blob->c);
        } else if (w[0] == "move" && blob) {
            x = blob->startX = std::stod(w[1]);
            y = blob->startY = std::stod(w[2]);
        } else if (w[0] == "curve" && blob) {
            const double cx = x + std::stod(w[1]), cy = y + std::stod(w[2]);
            x = cx + std::stod(w[3]);
            y = cy + std::stod(w[4]);
            blob->curves.insert(blob->curves.end(), { cx, cy, x, y });
        } else if (w[0] == "end") {
            blob = nullptr;
        } else if (w[0] == "place") {
            const size_t depth = size_t(std::stoi(w[1]));
            if (frame.size() < depth)
                frame.resize(depth);
            if (const std::string id = option(w, "id"); !id.empty())
                frame[depth - 1].blob = std::stoi(id) - 1;
            double px = 0, py = 0;
            std::sscanf(option(w, "at").c_str(), "%lfpx,%lfpx", &px, &py);
            frame[depth - 1].x = px;
            frame[depth - 1].y = py;
        } else if (w[0] == "frame") {
            movie.frames.push_back(frame);
        }
    }
    return movie;
}

// The gradient of a blob in cairo's terms: the gradient square
// -16384..16384 twips mapped by the fill's matrix.
cairo_pattern_t* pattern(const Blob& blob)
{
    cairo_pattern_t* p = blob.linear ? cairo_pattern_create_linear(-16384, 0, 16384, 0)
                                     : cairo_pattern_create_radial(0, 0, 0, 0, 0, 16384);
    for (const Stop& s : blob.stops)
        cairo_pattern_add_color_stop_rgba(p, s.offset, s.r, s.g, s.b, s.a);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_matrix_t m;
    cairo_matrix_init(&m, blob.a, blob.b, blob.c, blob.d, 0, 0);
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

void cairoFrame(cairo_t* cr, const Movie& movie, const std::vector<cairo_pattern_t*>& patterns, size_t index)
{
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xE8 / 255.0, 0xD8 / 255.0);
    cairo_paint(cr);
    for (const Movie::Placed& p : movie.frames[index]) {
        const Blob& blob = movie.blobs[size_t(p.blob)];
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_scale(cr, 1.0 / 20, 1.0 / 20);
        cairo_new_path(cr);
        double x = blob.startX, y = blob.startY;
        cairo_move_to(cr, x, y);
        for (size_t k = 0; k + 3 < blob.curves.size(); k += 4) {
            const double cx = blob.curves[k], cy = blob.curves[k + 1];
            const double ex = blob.curves[k + 2], ey = blob.curves[k + 3];
            cairo_curve_to(cr, x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), ex + 2.0 / 3 * (cx - ex),
                ey + 2.0 / 3 * (cy - ey), ex, ey);
            x = ex;
            y = ey;
        }
        cairo_close_path(cr);
        cairo_set_source(cr, patterns[size_t(p.blob)]);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void playFrames(benchmark::State& state, bool presented)
{
    const Movie movie = readMovie(VH_GRADIENT_MOVIE_DESCRIPTION);
    if (movie.frames.empty() || movie.blobs.empty()) {
        state.SkipWithError("the gradient movie's description has no frames");
        return;
    }
    std::vector<cairo_pattern_t*> patterns;
    for (const Blob& blob : movie.blobs)
        patterns.push_back(pattern(blob));
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(image);
    {
        HostSession session;
        if (!session.open(VH_GRADIENT_MOVIE, nullptr)) {
            state.SkipWithError(session.error().c_str());
        } else {
            // The first frame paints the whole stage: not timed.
            session.runFrame();
            state.counters["shapesShare"] = vhbench::paintedShare(session.layer().presentedImage());
            session.layer().presentsUnread = !presented;
            double seconds = 0;
            int64_t frames = 0;
            size_t peerFrame = 0;
            vhbench::compareWithPeer(
                state, 1,
                [&] {
                    const auto start = std::chrono::steady_clock::now();
                    session.runFrame();
                    seconds
                        += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    ++frames;
                },
                [&] {
                    peerFrame = (peerFrame + 1) % movie.frames.size();
                    cairoFrame(cr, movie, patterns, peerFrame);
                    cairo_surface_flush(image);
                });
            state.counters["ms"] = frames > 0 ? seconds * 1000 / double(frames) : 0;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    for (cairo_pattern_t* p : patterns)
        cairo_pattern_destroy(p);
}

void BM_GradientMovieFrame(benchmark::State& state)
{
    playFrames(state, true);
}

void BM_GradientMovieFrameUnpresented(benchmark::State& state)
{
    playFrames(state, false);
}

BENCHMARK(BM_GradientMovieFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientMovieFrameUnpresented)->Unit(benchmark::kMillisecond);

} // namespace gradientmovieframe
