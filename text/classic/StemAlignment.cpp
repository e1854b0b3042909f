// text/classic/StemAlignment.cpp
#include "text/classic/StemAlignment.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

// Moves the near-horizontal and near-vertical stems of a glyph outline onto pixel rows and columns
// and bends the rest of the outline to follow. The segments become rings of points; straight edges
// are gathered per outermost contour, grouped by position and paired into stems, and stems that
// would land too close are moved apart or merged. Both axes are worked out from the untouched
// input coordinates before any point moves. Snapping then changes the working coordinates only,
// interpolation carries the unmoved points along, and the last step writes the result over the
// caller's segments.
constexpr float kAxisTolerance = 0.125f;
constexpr float kWidthLimit = 0.099990845f; // of h
constexpr int kMostNeighbours = 4;

enum PointFlag : uint32_t { kControl = 1, kMovedX = 2, kMovedY = 4 };

// Decisions are made on the input pair, which stays as read; the working pair starts equal to it
// and takes the moves. The links are indices into the shared point array and close into a ring
// within one contour.
struct Point {
    float x, y; // input
    float wx, wy; // working
    uint32_t flags = 0;
    int32_t prev = -1, next = -1;
    int32_t contour = -1;
};

struct Contour {
    float xMin, xMax, yMin, yMax;
    double area = 0;
    int32_t firstPoint = -1;
    int32_t pointCount = 0;
    int32_t firstSegment = 0, endSegment = 0;
    bool closedByLast = false; // the last segment's end repeats the first point
    // Index of the contour's container, and after nesting that of its outermost one; a contour
    // nothing contains names itself. Edge lists are filled only on outermost contours and stay
    // empty on the others.
    int32_t parent = -1;
    std::vector<int32_t> edges[2]; // raw lists, [0] horizontal, [1] vertical
    std::vector<int32_t> groups[2]; // leaders
};

// One straight piece of outline. Group extents, partner and claimant are kept up to date on the
// group's leader only; other members are reached through nextInGroup, which ends at -1. Partner is
// set on a stem's first side and claimant on its second, both as indices of leaders.
struct Edge {
    bool direction;
    bool grouped = false;
    float spanStart, spanEnd; // along the axis
    float extStart, extEnd; // the group's
    float coordMin, coordMax; // across the axis
    float groupMin, groupMax;
    int32_t start, end; // points
    int32_t nextInGroup = -1;
    int32_t partner = -1;
    int32_t claimant = -1;
};

// A pair of facing edge groups. Here c is the centre of the first side across the axis, w the
// distance to the second side's centre, t the row it will snap to and a the alternative row, which
// starts out equal to t or one less. The flag canMove means it can go to its alternative while its
// neighbours stay; movable means it can go if its movable neighbours go too.
struct Stem {
    float w, c;
    float spanStart, spanEnd;
    int32_t t, a;
    bool canMove = false;
    bool movable = false;
    int32_t neighbourCount = 0;
    int32_t leader;
    int32_t neighbours[kMostNeighbours];
};

class Aligner {
public:
    Aligner(ShapeSegment* segments, int32_t count, float h)
        : m_segments(segments)
        , m_count(count)
        , m_h(h)
    {
    }

    bool run()
    {
        // A false return leaves the caller's segments as they were, since writeBack is the only
        // step that writes to them.
        if (!buildRings())
            return false;
        orient();
        nest();
        // The order within an axis is fixed: each step reads what the one before stored. Edges of
        // both axes share one array, so the indices kept from the first axis stay valid while the
        // second appends.
        for (int axis = 0; axis < 2; ++axis) {
            collectEdges(axis);
            groupEdges(axis);
            pairEdges(axis);
            makeStems(axis);
            linkNeighbours(m_stems[axis]);
            resolveCollisions(m_stems[axis]);
        }
        // Strength of thin-stem widening: nothing up to h = 14, half at 22 (22/16 - 0.875 = 0.5),
        // full from 30 on.
        const float e = std::clamp(m_h / 16.0f - 0.875f, 0.0f, 1.0f);
        for (int axis = 0; axis < 2; ++axis)
            for (const Stem& stem : m_stems[axis])
                snap(stem, axis, e);
        for (Contour& contour : m_contours) {
            // The second argument names the coordinate here, 1 for y and 0 for x, unlike the edge
            // axis, where 0 means horizontal edges, whose points move in y.
            interpolate(contour, 1);
            interpolate(contour, 0);
        }
        writeBack();
        return true;
    }

private:
    // 1. One ring per contour; control points are in the ring, flagged.
    bool buildRings()
    {
        // A quadratic adds two points and other segments one, so twice the segment count is
        // enough.
        m_points.reserve(size_t(m_count) * 2);
        int32_t current = -1;
        auto addPoint = [&](float x, float y, uint32_t flags) {
            Point p;
            p.x = p.wx = x;
            p.y = p.wy = y;
            p.flags = flags;
            p.contour = current;
            m_points.push_back(p);
            Contour& c = m_contours[size_t(current)];
            if (c.pointCount == 0) {
                c.firstPoint = int32_t(m_points.size()) - 1;
                c.xMin = c.xMax = x;
                c.yMin = c.yMax = y;
            }
            ++c.pointCount;
            c.xMin = std::min(c.xMin, x);
            c.xMax = std::max(c.xMax, x);
            c.yMin = std::min(c.yMin, y);
            c.yMax = std::max(c.yMax, y);
        };
        for (int32_t i = 0; i < m_count; ++i) {
            const ShapeSegment& seg = m_segments[i];
            if (seg.type == ShapeSegment::kMove) {
                if (current >= 0)
                    closeRing(current, i);
                m_contours.emplace_back();
                current = int32_t(m_contours.size()) - 1;
                m_contours.back().firstSegment = i;
                addPoint(seg.x, seg.y, 0);
                continue;
            }
            // Drawing before any move has no contour to belong to, so the whole outline is
            // refused.
            if (current < 0)
                return false;
            if (seg.type == ShapeSegment::kQuadratic)
                addPoint(seg.cx, seg.cy, kControl);
            addPoint(seg.x, seg.y, 0);
        }
        if (current < 0)
            return false;
        closeRing(current, m_count);
        // A trailing move alone is no contour.
        if (m_contours.back().pointCount == 1
            && m_contours.back().endSegment - m_contours.back().firstSegment == 1) {
            m_points.pop_back();
            m_contours.pop_back();
        }
        if (m_points.size() <= 1)
            return false;
        // The topmost point: smallest y, the first of equals.
        m_top = -1;
        for (size_t i = 0; i < m_points.size(); ++i)
            if (m_top < 0 || m_points[i].y < m_points[size_t(m_top)].y)
                m_top = int32_t(i);
        return m_top >= 0;
    }

    void closeRing(int32_t index, int32_t endSegment)
    {
        // Links are made after the repeated point is dropped; otherwise the ring would hold a
        // zero-length edge between two copies of one corner. The box still includes every point
        // read, control points too.
        Contour& c = m_contours[size_t(index)];
        c.endSegment = endSegment;
        // Drop the last point when it repeats the first (a closed contour);
        // an open one keeps it, so that nothing of it is lost on write-back.
        const Point& first = m_points[size_t(c.firstPoint)];
        const Point& last = m_points.back();
        if (c.pointCount > 1 && !(last.flags & kControl) && last.x == first.x && last.y == first.y) {
            m_points.pop_back();
            --c.pointCount;
            c.closedByLast = true;
        }
        for (int32_t k = 0; k < c.pointCount; ++k) {
            Point& p = m_points[size_t(c.firstPoint + k)];
            p.prev = c.firstPoint + (k + c.pointCount - 1) % c.pointCount;
            p.next = c.firstPoint + (k + 1) % c.pointCount;
        }
        c.area = double(c.xMax - c.xMin) * double(c.yMax - c.yMin);
    }

    // 2. Orientation from the turn at the topmost point.
    void orient()
    {
        const Point& t = m_points[size_t(m_top)];
        const Point& p = m_points[size_t(t.prev)];
        const Point& n = m_points[size_t(t.next)];
        // With y downwards, a square (0,0), (10,0), (10,10), (0,10) has its top point at (0,0),
        // the previous point at (0,10) and the next at (10,0). The product is 0*0 - 10*10 = -100,
        // which gives false. When the three points are nearly in line the sign means little, so
        // the horizontal order of the neighbours decides. One orientation serves all contours of
        // the glyph.
        const double cross = double(p.x - t.x) * (n.y - t.y) - double(p.y - t.y) * (n.x - t.x);
        if (cross > 1.0 / 1024)
            m_orientation = true;
        else if (cross < -1.0 / 1024)
            m_orientation = false;
        else
            m_orientation = n.x <= p.x;
    }

    // 3. Each contour's root: the largest box containing it, transitively.
    void nest()
    {
        const size_t n = m_contours.size();
        std::vector<int32_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = int32_t(i);
        // Ascending by box area, so that the first container found below is the smallest one and
        // lies later in the order.
        for (size_t i = 0; i < n; ++i) {
            size_t least = i;
            for (size_t j = i + 1; j < n; ++j)
                if (m_contours[size_t(order[j])].area < m_contours[size_t(order[least])].area)
                    least = j;
            std::swap(order[i], order[least]);
        }
        for (size_t i = 0; i < n; ++i) {
            Contour& inner = m_contours[size_t(order[i])];
            inner.parent = order[i];
            for (size_t j = i + 1; j < n; ++j) {
                const Contour& outer = m_contours[size_t(order[j])];
                // Containment is judged by bounding boxes, not by the outlines themselves. Of two
                // identical boxes the earlier in the order counts as inside the later, so two
                // contours cannot contain each other.
                if (outer.xMin <= inner.xMin && outer.xMax >= inner.xMax && outer.yMin <= inner.yMin
                    && outer.yMax >= inner.yMax) {
                    inner.parent = order[j];
                    break;
                }
            }
        }
        // Parents come later in the order, so every chain ends.
        for (size_t i = n; i-- > 0;) {
            Contour& c = m_contours[size_t(order[i])];
            // Going from the largest down, the container already names its own root, so one step
            // is enough. With nested boxes of area 4, 25 and 100 the first pass gives 25, 100, 100
            // and this one gives 100 for all three.
            c.parent = m_contours[size_t(c.parent)].parent;
        }
    }

    Contour& rootOf(int32_t point)
    {
        // Sending inner contours' edges to the outermost contour lets a stem be found between an
        // outer edge and the edge of a hole. Valid only once nest has run.
        return m_contours[size_t(m_contours[size_t(m_points[size_t(point)].contour)].parent)];
    }

    // 4. Near-axis edges between consecutive on-curve points.
    void collectEdges(int axis)
    {
        for (size_t i = 0; i < m_points.size(); ++i) {
            const Point& r = m_points[i];
            const int32_t sIndex = r.next;
            const Point& s = m_points[size_t(sIndex)];
            if (sIndex == int32_t(i) || (r.flags & kControl) || (s.flags & kControl))
                continue;
            // Horizontal is tested first, so a piece shorter than the tolerance both ways counts
            // as horizontal and is not collected twice. The ring's wrap-around edge is examined
            // too, even for a contour left open.
            const bool horizontal = std::fabs(r.y - s.y) < kAxisTolerance;
            const bool vertical = !horizontal && std::fabs(r.x - s.x) < kAxisTolerance;
            if ((axis == 0 && !horizontal) || (axis == 1 && !vertical))
                continue;
            Edge edge {};
            edge.start = int32_t(i);
            edge.end = sIndex;
            if (axis == 0) {
                edge.direction = s.x > r.x;
                edge.spanStart = std::min(r.x, s.x);
                edge.spanEnd = std::max(r.x, s.x);
                edge.coordMin = std::min(r.y, s.y);
                edge.coordMax = std::max(r.y, s.y);
            } else {
                edge.direction = r.y < s.y;
                edge.spanStart = std::min(r.y, s.y);
                edge.spanEnd = std::max(r.y, s.y);
                edge.coordMin = std::min(r.x, s.x);
                edge.coordMax = std::max(r.x, s.x);
            }
            edge.extStart = edge.spanStart;
            edge.extEnd = edge.spanEnd;
            edge.groupMin = edge.coordMin;
            edge.groupMax = edge.coordMax;
            m_edges.push_back(edge);
            // Lists are kept newest first, as the walks below read them.
            rootOf(int32_t(i))
                .edges[axis]
                .insert(rootOf(int32_t(i)).edges[axis].begin(), int32_t(m_edges.size()) - 1);
        }
    }

    float startCoordinate(const Edge& e, int axis) const
    {
        const Point& p = m_points[size_t(e.start)];
        return axis == 0 ? p.y : p.x;
    }

    // 5. Edges of one direction starting within the tolerance of a leader's
    // start join its group.
    void groupEdges(int axis)
    {
        for (Contour& root : m_contours) {
            std::vector<int32_t>& list = root.edges[axis];
            for (size_t i = 0; i < list.size(); ++i) {
                Edge& leader = m_edges[size_t(list[i])];
                if (leader.grouped)
                    continue;
                leader.grouped = true;
                int32_t last = list[i];
                for (size_t j = i + 1; j < list.size(); ++j) {
                    Edge& f = m_edges[size_t(list[j])];
                    // The distance is measured to the leader, not to the last member, so a group
                    // cannot drift. With a leader starting at 10.2, an edge at 10.1 joins, but one
                    // at 10.0 is 0.2 away and leads its own group.
                    if (f.grouped || f.direction != leader.direction
                        || std::fabs(startCoordinate(f, axis) - startCoordinate(leader, axis))
                            > kAxisTolerance)
                        continue;
                    f.grouped = true;
                    m_edges[size_t(last)].nextInGroup = list[j];
                    last = list[j];
                    leader.extStart = std::min(leader.extStart, f.spanStart);
                    leader.extEnd = std::max(leader.extEnd, f.spanEnd);
                    leader.groupMin = std::min(leader.groupMin, f.coordMin);
                    leader.groupMax = std::max(leader.groupMax, f.coordMax);
                }
                // Inserting in front of a list read newest first leaves the leaders in input
                // order, which settles ties when pairing.
                root.groups[axis].insert(root.groups[axis].begin(), list[i]);
            }
        }
    }

    // 6. Each first side takes the nearest opposite leader within the width
    // limit whose span overlaps its own enough.
    void pairEdges(int axis)
    {
        // The widest stem considered grows with h: about 2 at h = 20 and 4 at h = 40. Wider shapes
        // are left unpaired.
        const float limit = kWidthLimit * m_h;
        // The first side is the upper or left one for the glyph's orientation. In the clockwise
        // square, orientation false, the top edge runs right and the left edge runs up, and those
        // are the directions chosen. Requiring d > 0 below then finds the side across the ink, not
        // across a gap.
        const bool firstDirection = axis == 0 ? !m_orientation : m_orientation;
        for (Contour& root : m_contours) {
            const std::vector<int32_t>& leaders = root.groups[axis];
            for (int32_t eIndex : leaders) {
                Edge& e = m_edges[size_t(eIndex)];
                if (e.direction != firstDirection)
                    continue;
                int32_t best = -1;
                float bestD = 0;
                for (int32_t fIndex : leaders) {
                    const Edge& f = m_edges[size_t(fIndex)];
                    if (f.direction == e.direction)
                        continue;
                    const float d = startCoordinate(f, axis) - startCoordinate(e, axis);
                    if (!(d > 0 && d <= limit))
                        continue;
                    const float overlap = std::min(e.extEnd, f.extEnd) - std::max(e.extStart, f.extStart);
                    const float longer = std::max(e.extEnd - e.extStart, f.extEnd - f.extStart);
                    // The shared length must reach 1/32 of the longer span: spans 0 to 64 and 63
                    // to 70 share 1 where 2 is needed, so they do not pair.
                    if (overlap < longer / 32)
                        continue;
                    // At equal distance the later leader in the list wins.
                    if (best < 0 || d <= bestD) {
                        best = fIndex;
                        bestD = d;
                    }
                }
                if (best < 0)
                    continue;
                Edge& f = m_edges[size_t(best)];
                // A second side belongs to one stem at most. With the second side at 20, a claim
                // from 18 displaces an earlier one from 17, and an equal claim displaces it too.
                // The loser stays unpaired and does not look for another partner.
                if (f.claimant >= 0) {
                    Edge& previous = m_edges[size_t(f.claimant)];
                    if (startCoordinate(e, axis) < startCoordinate(previous, axis))
                        continue;
                    previous.partner = -1;
                }
                f.claimant = eIndex;
                e.partner = best;
            }
        }
    }

    // 7. A stem per paired first side.
    void makeStems(int axis)
    {
        std::vector<Stem>& stems = m_stems[axis];
        for (Contour& root : m_contours) {
            for (int32_t eIndex : root.groups[axis]) {
                const Edge& e = m_edges[size_t(eIndex)];
                if (e.partner < 0)
                    continue;
                const Edge& g = m_edges[size_t(e.partner)];
                Stem stem {};
                stem.c = (e.groupMin + e.groupMax) / 2;
                stem.w = (g.groupMin + g.groupMax) / 2 - stem.c;
                stem.spanStart = std::min(e.extStart, g.extStart);
                stem.spanEnd = std::max(e.extEnd, g.extEnd);
                stem.t = truncated(stem.c);
                // A position in the upper half of its row may also go one row up: 5.3 gives row 5
                // and alternative 4. At 5.7 both are 5, so there is no other row to go to.
                stem.a = stem.c < float(stem.t) + 0.5f ? stem.t - 1 : stem.t;
                stem.leader = eIndex;
                stems.push_back(stem);
            }
        }
    }

    static int32_t truncated(float v)
    {
        // A position that is not a number goes to row 0, and the clamp keeps the cast and the
        // later steps of one row within int32.
        if (!(v == v))
            return 0;
        return int32_t(std::clamp(std::trunc(double(v)), -1e9, 1e9));
    }

    static bool spansOverlap(const Stem& p, const Stem& s)
    {
        // Spans that merely touch do not count: 0 to 10 and 9.9 to 20 share only 0.1 and are
        // treated as apart.
        return p.spanStart <= s.spanEnd - 0.2f && s.spanStart <= p.spanEnd - 0.2f;
    }

    // 8. Sorted by position; each stem's neighbours are the nearest earlier
    // overlapping stems up to three rows above, none hidden behind another.
    void linkNeighbours(std::vector<Stem>& stems)
    {
        // Neighbours are stored as positions in this vector, so the stems must not be reordered
        // after this sort.
        for (size_t i = 0; i < stems.size(); ++i) {
            size_t least = i;
            for (size_t j = i + 1; j < stems.size(); ++j)
                if (stems[j].c < stems[least].c)
                    least = j;
            std::swap(stems[i], stems[least]);
        }
        for (size_t i = 0; i < stems.size(); ++i) {
            Stem& s = stems[i];
            for (size_t k = i; k-- > 0 && s.neighbourCount < kMostNeighbours;) {
                const Stem& p = stems[k];
                // Rows never decrease along the sorted stems, so once one is more than three rows
                // above, all earlier ones are too.
                if (int64_t(s.t) - p.t > 3)
                    break;
                if (!spansOverlap(p, s))
                    continue;
                bool hidden = false;
                // A stem overlapping a neighbour already taken lies behind it, so the nearer one
                // alone has to be kept clear of.
                for (int32_t n = 0; n < s.neighbourCount && !hidden; ++n)
                    hidden = spansOverlap(p, stems[size_t(s.neighbours[n])]);
                if (!hidden)
                    s.neighbours[s.neighbourCount++] = int32_t(k);
            }
        }
    }

    // 9. Stems one row apart: the upper takes its alternative row when it
    // can, else the lower moves down a row, else they share a row.
    void resolveCollisions(std::vector<Stem>& stems)
    {
        // Runs from top to bottom, so a stem's neighbours are already settled when it is reached.
        // From then on they can only move up, which keeps the distances judged here from
        // shrinking.
        for (Stem& s : stems) {
            s.movable = true;
            for (int32_t n = 0; n < s.neighbourCount; ++n) {
                Stem& p = stems[size_t(s.neighbours[n])];
                // One row apart leaves no gap: an upper stem of width 1 would end exactly where
                // the lower begins. With stems at 5.3 and 6.4, rows 5 and 6, the upper goes to its
                // alternative row 4 and row 5 stays free between them.
                if (int64_t(s.t) - p.t != 1)
                    continue;
                if (p.canMove) {
                    p.t = p.a;
                    p.canMove = p.movable = false;
                } else if (p.movable) {
                    moveChain(stems, s.neighbours[n]);
                } else if (s.t == s.a) {
                    // Only a stem in the lower half of its row goes down, as the next row's centre
                    // is then its second nearest.
                    ++s.t;
                }
            }
            if (s.neighbourCount == 0) {
                s.canMove = s.a < s.t;
                continue;
            }
            const Stem* highest = nullptr;
            for (int32_t n = 0; n < s.neighbourCount; ++n) {
                const Stem& p = stems[size_t(s.neighbours[n])];
                // Moving together works only if the alternatives also stay more than one row
                // apart, and if every neighbour is able to go along.
                if (!p.movable || std::abs(int64_t(p.a) - s.a) <= 1)
                    s.movable = false;
                if (!highest || p.t > highest->t)
                    highest = &p;
            }
            // Still adjacent after the attempts above: the stem joins the row of the neighbour
            // with the largest row number and is pinned there. Stems at 5.7 and 6.2 end this way,
            // both in row 5, because the upper one's alternative is the row it already has.
            if (int64_t(s.t) - highest->t == 1) {
                s.t = highest->t;
                s.canMove = s.movable = false;
            } else {
                // The alternative must leave a free row below the closest neighbour: with that
                // neighbour in row 5, going from 8 to 7 is allowed, from 7 to 6 is not.
                s.canMove = s.a < s.t && int64_t(s.a) - highest->t > 1;
            }
        }
    }

    // A movable stem and, breadth first, every movable stem reached through
    // neighbours take their alternatives.
    static void moveChain(std::vector<Stem>& stems, int32_t first)
    {
        std::deque<int32_t> work { first };
        while (!work.empty()) {
            Stem& p = stems[size_t(work.front())];
            work.pop_front();
            // A stem can be queued twice through different neighbours; clearing the flag at its
            // first visit makes the second do nothing and ends the walk. A neighbour that has lost
            // the flag since this stem was judged movable already sits on its alternative.
            if (!p.movable)
                continue;
            p.t = p.a;
            p.canMove = p.movable = false;
            for (int32_t n = 0; n < p.neighbourCount; ++n)
                if (stems[size_t(p.neighbours[n])].movable)
                    work.push_back(p.neighbours[n]);
        }
    }

    // 10. The first side onto its row's centre, the second at the new width.
    void snap(const Stem& stem, int axis, float e)
    {
        // With c = 5.3, w = 0.6, t = 5 and e = 0.5, the first side shifts by 0.2 to 5.5. The width
        // becomes 0.5 + 0.5 * 0.6 = 0.8, so the second side shifts by 0.4, from 5.9 to 6.3. Widths
        // of 1 and more are kept, not rounded.
        const float f = float(stem.t) + 0.5f - stem.c;
        float width = std::max(stem.w, 0.5f);
        if (width < 1)
            width = e + (1 - e) * width;
        moveGroup(stem.leader, axis, f);
        moveGroup(m_edges[size_t(stem.leader)].partner, axis, f + (width - stem.w));
    }

    void moveGroup(int32_t leader, int axis, float offset)
    {
        const uint32_t moved = axis == 0 ? kMovedY : kMovedX;
        for (int32_t at = leader; at >= 0; at = m_edges[size_t(at)].nextInGroup) {
            for (int32_t index : { m_edges[size_t(at)].start, m_edges[size_t(at)].end }) {
                Point& p = m_points[size_t(index)];
                // Adjoining edges share a point; the flag keeps it from being shifted twice, and
                // the first move stands. The two flags are separate, so a corner can still move
                // once in each direction.
                if (p.flags & moved)
                    continue;
                (axis == 0 ? p.wy : p.wx) += offset;
                p.flags |= moved;
            }
        }
    }

    // 11. Points between two moved points follow them: shifted beyond their
    // range, scaled inside it.
    void interpolate(Contour& contour, int axis)
    {
        const uint32_t moved = axis == 0 ? kMovedX : kMovedY;
        auto in = [axis](const Point& p) { return axis == 0 ? p.x : p.y; };
        auto work = [axis](Point& p) -> float& { return axis == 0 ? p.wx : p.wy; };
        int32_t firstMoved = -1;
        for (int32_t k = 0; k < contour.pointCount; ++k)
            if (m_points[size_t(contour.firstPoint + k)].flags & moved) {
                firstMoved = contour.firstPoint + k;
                break;
            }
        // A contour with no moved point in this coordinate keeps its place, even when others in
        // the glyph have moved.
        if (firstMoved < 0)
            return;
        int32_t a = firstMoved;
        do {
            // With a single moved point the search comes back to that point itself; the two ends
            // are then equal and the whole contour shifts with it.
            int32_t b = m_points[size_t(a)].next;
            while (!(m_points[size_t(b)].flags & moved))
                b = m_points[size_t(b)].next;
            Point& pa = m_points[size_t(a)];
            Point& pb = m_points[size_t(b)];
            for (int32_t at = pa.next; at != b; at = m_points[size_t(at)].next) {
                Point& p = m_points[size_t(at)];
                const float pIn = in(p);
                if (in(pa) == in(pb)) {
                    work(p) = work(pa) + (pIn - in(pa));
                    continue;
                }
                // If one end goes from 0 to 1 and the other stays at 10, a point at 5 lands on
                // 5.5, one at -2 follows the first end to -1, and one at 12 follows the second and
                // stays.
                const float f = (pIn - in(pa)) / (in(pb)-in(pa));
                if (f < 0)
                    work(p) = work(pa) + (pIn - in(pa));
                else if (f > 1)
                    work(p) = work(pb) + (pIn - in(pb));
                else
                    work(p) = work(pa) + (work(pb) - work(pa)) * f;
            }
            a = b;
        } while (a != firstMoved);
    }

    // 12. The working points back into the segments, in input order.
    void writeBack()
    {
        for (const Contour& c : m_contours) {
            int32_t cursor = 0;
            // Hands out points in the order buildRings added them, control before end point, so
            // the two must change together.
            auto next = [&]() -> const Point& {
                const int32_t k = cursor < c.pointCount ? cursor : 0;
                ++cursor;
                return m_points[size_t(c.firstPoint + k)];
            };
            for (int32_t i = c.firstSegment; i < c.endSegment; ++i) {
                ShapeSegment& seg = m_segments[i];
                if (seg.type == ShapeSegment::kQuadratic) {
                    const Point& control = next();
                    seg.cx = control.wx;
                    seg.cy = control.wy;
                }
                // The closing segment's end is the dropped repeat of the first point.
                const bool closing = c.closedByLast && i == c.endSegment - 1;
                // Taking the first point's new position keeps a closed contour closed after the
                // move.
                const Point& end = closing ? m_points[size_t(c.firstPoint)] : next();
                seg.x = end.wx;
                seg.y = end.wy;
            }
        }
    }

    ShapeSegment* m_segments;
    int32_t m_count;
    float m_h;
    std::vector<Point> m_points;
    std::vector<Contour> m_contours;
    std::vector<Edge> m_edges;
    std::vector<Stem> m_stems[2];
    int32_t m_top = -1;
    bool m_orientation = false;
};

} // namespace

// Rewrites the segments in place and returns true once the steps have run, even if no stem was
// found. It returns false, with the segments unchanged, for a null or empty list, drawing before
// the first move, or an outline with fewer than two distinct ring points.
bool alignGlyphStems(ShapeSegment* segments, int32_t count, float h)
{
    if (!segments || count <= 0)
        return false;
    return Aligner(segments, count, h).run();
}
