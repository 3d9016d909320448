/*
 * Reshapes ink in place, or returns new strokes, to make synthetic writing look written by hand.
 * It offers rigid changes (shear, rotation, scaling), smooth distortions (a wandering baseline and
 * an elastic warp), corner rounding, resampling as a pen of varying speed would, tremor noise,
 * broken strokes, landing and leaving hooks, and snapping to a coarse grid. The random functions
 * draw from the caller's Random, so their results depend on its state and on the order in which
 * they are called. Distances are in whatever units the ink is in when each function is called.
 */
#include "inksynth/Augment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace inksynth {

namespace {
constexpr float kPi = 3.14159265358979f;
float Dist(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}
}  // namespace

// Sums the lengths of the segments; a stroke of fewer than two points gives 0.
float PathLength(const Stroke &s) {
    float len = 0;
    for (size_t i = 1; i < s.size(); ++i)
        len += Dist(s[i - 1], s[i]);
    return len;
}

// Subtracts y·tan(angle) from x. With y down, points above the baseline move right under a
// positive angle: at 45 degrees, a point at y = -10 moves 10 to the right.
void Shear(PenPaths &ink, float degrees) {
    float k = std::tan(degrees * kPi / 180);
    for (Stroke &s : ink.strokes)
        for (Point &p : s)
            p.x -= p.y * k;
}

// Applies the standard rotation matrix about `c`. In y-down coordinates a positive angle therefore
// turns the ink clockwise on screen.
void Rotate(PenPaths &ink, float degrees, Point c) {
    float a = degrees * kPi / 180, cs = std::cos(a), sn = std::sin(a);
    for (Stroke &s : ink.strokes)
        for (Point &p : s) {
            float x = p.x - c.x, y = p.y - c.y;
            p.x = c.x + cs * x - sn * y;
            p.y = c.y + sn * x + cs * y;
        }
}

void Scale(PenPaths &ink, float sx, float sy) {
    for (Stroke &s : ink.strokes)
        for (Point &p : s) {
            p.x *= sx;
            p.y *= sy;
        }
}

// The offset depends on x alone, so each vertical column of ink moves together. A random phase
// keeps lines from wandering alike. A zero amplitude or wavelength leaves the ink as it is, which
// also avoids dividing by zero.
void WaveBaseline(PenPaths &ink, float amplitude, float wavelength, Random &rng) {
    if (amplitude <= 0 || wavelength <= 0)
        return;
    float phase = float(rng.Uniform(0, 2 * kPi));
    for (Stroke &s : ink.strokes)
        for (Point &p : s)
            p.y += amplitude * std::sin(2 * kPi * p.x / wavelength + phase);
}

// Three plane waves move the ink along each axis. Each wave has a random direction, a wavelength
// of 0.6 to 1.6 times `wavelength` and a peak of 0.15 to 0.5 times `amplitude`, so one axis moves
// by at most 1.5 times `amplitude`.
void ElasticWarp(PenPaths &ink, float amplitude, float wavelength, Random &rng) {
    if (amplitude <= 0)
        return;
    struct Wave {
        float kx, ky, phase, amp;
    };
    Wave wx[3], wy[3];
    for (int axis = 0; axis < 2; ++axis)
        for (Wave &w : axis ? wy : wx) {
            float len = wavelength * float(rng.Uniform(0.6, 1.6));
            float dir = float(rng.Uniform(0, 2 * kPi));
            w = {std::cos(dir) * 2 * kPi / len, std::sin(dir) * 2 * kPi / len,
                 float(rng.Uniform(0, 2 * kPi)), amplitude * float(rng.Uniform(0.3, 1.0)) / 2};
        }
    for (Stroke &s : ink.strokes)
        for (Point &p : s) {
            float dx = 0, dy = 0;
            for (const Wave &w : wx)
                dx += w.amp * std::sin(w.kx * p.x + w.ky * p.y + w.phase);
            for (const Wave &w : wy)
                dy += w.amp * std::sin(w.kx * p.x + w.ky * p.y + w.phase);
            p.x += dx;
            p.y += dy;
        }
}

// Runs two passes of corner cutting. Each segment contributes points at q and 1 - q along it, the
// original interior vertices are dropped, and the endpoints are kept. A stroke of 3 points becomes
// 4 after one pass and 6 after two. With amount 1, q is 0.25.
Stroke RoundCorners(const Stroke &s, float amount) {
    if (s.size() < 3 || amount <= 0)
        return s;
    Stroke cur = s;
    for (int iter = 0; iter < 2; ++iter) {
        Stroke next;
        next.reserve(cur.size() * 2);
        next.push_back(cur.front());
        for (size_t i = 0; i + 1 < cur.size(); ++i) {
            Point a = cur[i], b = cur[i + 1];
            // Cut at a quarter from each end, scaled by `amount`.
            float q = 0.25f * amount;
            if (i > 0)
                next.push_back({a.x + q * (b.x - a.x), a.y + q * (b.y - a.y)});
            if (i + 2 < cur.size())
                next.push_back({b.x - q * (b.x - a.x), b.y - q * (b.y - a.y)});
        }
        next.push_back(cur.back());
        cur = std::move(next);
    }
    return cur;
}

void ResampleByPenSpeed(PenPaths &ink, float step, float slowdown, Random &rng) {
    // The step is floored at 0.05, which keeps the dense spacing and the sample gaps above zero.
    step = std::max(step, 0.05f);
    for (Stroke &s : ink.strokes) {
        if (s.size() < 2)
            continue;
        float total = PathLength(s);
        // A stroke with no length collapses to its first point. Strokes of fewer than two points
        // were passed over unchanged above.
        if (total < 1e-4f) {
            s.resize(1);
            continue;
        }
        // Dense copy every fraction of a step, with the turning angle at each point.
        float fine = std::min(step, total) / 8;
        Stroke dense{s.front()};
        for (size_t i = 1; i < s.size(); ++i) {
            float d = Dist(s[i - 1], s[i]);
            int n = std::max(1, int(std::ceil(d / fine)));
            for (int k = 1; k <= n; ++k) {
                float t = float(k) / n;
                dense.push_back({s[i - 1].x + t * (s[i].x - s[i - 1].x),
                                 s[i - 1].y + t * (s[i].y - s[i - 1].y)});
            }
        }
        size_t n = dense.size();
        std::vector<float> turn(n, 0.0f);
        int w = 3;
        // Measures the turn between directions taken 3 dense points before and after each point.
        // Points within 3 of either end keep a turn of 0.
        for (size_t i = size_t(w); i + size_t(w) < n; ++i) {
            Point a = dense[i - w], b = dense[i], c = dense[i + w];
            float a1 = std::atan2(b.y - a.y, b.x - a.x), a2 = std::atan2(c.y - b.y, c.x - b.x);
            float d = std::fabs(a2 - a1);
            if (d > kPi)
                d = 2 * kPi - d;
            turn[i] = d / kPi;  // 0 straight .. 1 reversal
        }
        // Walk the path in equal time steps.
        float ramp = std::max(step * 1.5f, total * 0.1f);
        Stroke out{dense.front()};
        float travelled = 0, sinceLast = 0, phase = float(rng.Uniform(0.3, 1.0));
        for (size_t i = 1; i < n; ++i) {
            float d = Dist(dense[i - 1], dense[i]);
            travelled += d;
            sinceLast += d;
            float edge = std::min(travelled, total - travelled);
            // A turn of 0.4 (72 degrees) or more brings the full slowdown. Near each end the speed
            // also falls to 0.35 of full, recovering linearly over `ramp`. For example, with step
            // 3, slowdown 0.5 and turn 0.2 at the very start, the speed is 0.75 × 0.35, so the
            // sample gap is about 0.79 before `phase`.
            float speed = 1.0f - slowdown * std::min(1.0f, 2.5f * turn[i]);
            speed *= 0.35f + 0.65f * std::min(1.0f, edge / ramp);
            // Gaps never fall below 0.08 of a step. The first gap is scaled by a random 0.3..1, so
            // samples do not line up from stroke to stroke; every later gap uses phase 1.
            float want = std::max(0.08f * step, step * speed) * phase;
            if (sinceLast >= want) {
                out.push_back(dense[i]);
                sinceLast = 0;
                phase = 1.0f;
            }
        }
        // The true end point is always kept, even when it falls between sample times.
        if (Dist(out.back(), dense.back()) > 1e-4f)
            out.push_back(dense.back());
        s = std::move(out);
    }
}

void AddTremor(PenPaths &ink, float sd, Random &rng) {
    if (sd <= 0)
        return;
    for (Stroke &s : ink.strokes) {
        float ex = 0, ey = 0;
        for (Point &p : s) {
            // First-order smoothing keeps the noise low-frequency, as a hand's is.
            ex = 0.6f * ex + 0.4f * float(rng.Normal(0, sd * 1.6));
            ey = 0.6f * ey + 0.4f * float(rng.Normal(0, sd * 1.6));
            p.x += ex;
            p.y += ey;
        }
    }
}

void BreakStrokes(PenPaths &ink, float p, Random &rng) {
    if (p <= 0)
        return;
    std::vector<Stroke> out;
    for (Stroke &s : ink.strokes) {
        // Only strokes of 8 or more points are broken. The cut is at least 3 points in, so the
        // first part keeps at least three points. The two parts replace the stroke in place, which
        // keeps the writing order.
        if (s.size() >= 8 && rng.Chance(p)) {
            size_t cut = 3 + size_t(rng.Below(s.size() - 6));
            Stroke a(s.begin(), s.begin() + long(cut));
            Stroke b(s.begin() + long(cut), s.end());
            float len = PathLength(s) / float(s.size());
            float ox = float(rng.Normal(0, len * 0.4)), oy = float(rng.Normal(0, len * 0.4));
            // The pen comes down a little off the line and finds it again within a few samples.
            for (size_t k = 0; k < b.size() && k < 4; ++k) {
                // The offset fades over the second part's first four points, with weights 1, 0.75,
                // 0.5 and 0.25. Its size is scaled to the stroke's mean point spacing, 0.4 of it
                // as standard deviation.
                float f = 1.0f - float(k) / 4;
                b[k].x += ox * f;
                b[k].y += oy * f;
            }
            out.push_back(std::move(a));
            out.push_back(std::move(b));
        } else {
            out.push_back(std::move(s));
        }
    }
    ink.strokes = std::move(out);
}

void AddHooks(PenPaths &ink, double p, double scale, Random &rng) {
    if (p <= 0)
        return;
    constexpr double kTurn = 2 * 3.14159265358979323846;
    for (Stroke &s : ink.strokes) {
        if (s.size() < 2)
            continue;
        // Each end gets a hook independently with chance p. A hook adds a tip, 0.04 to 0.12 of
        // `scale` away in a random direction, and the midpoint between tip and end. The pen then
        // starts at the tip, or ends at it.
        for (int end = 0; end < 2; ++end) {
            if (!rng.Chance(p))
                continue;
            const Point at = end == 0 ? s.front() : s.back();
            const double a = rng.Uniform(0, kTurn), len = rng.Uniform(0.04, 0.12) * scale;
            const Point h{at.x + static_cast<float>(len * std::cos(a)),
                          at.y + static_cast<float>(len * std::sin(a))};
            const Point m{(at.x + h.x) / 2, (at.y + h.y) / 2};
            if (end == 0)
                s.insert(s.begin(), {h, m});
            else
                s.insert(s.end(), {m, h});
        }
    }
}

void Staircase(PenPaths &ink, float step) {
    if (step <= 0)
        return;
    for (Stroke &s : ink.strokes) {
        Stroke out;
        long cx = 0, cy = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // Points are snapped to the nearest grid node. Consecutive points in the same node add
            // nothing, because the loop below does not run.
            const long gx = std::lround(s[i].x / step), gy = std::lround(s[i].y / step);
            if (i == 0) {
                cx = gx;
                cy = gy;
                out.push_back({cx * step, cy * step});
                continue;
            }
            // One unit at a time, x or y, whichever keeps closer to the straight way.
            const long tx = gx, ty = gy, sx0 = cx, sy0 = cy;
            while (cx != tx || cy != ty) {
                const long ex = tx - sx0, ey = ty - sy0;
                const long nx = cx + (tx > cx) - (tx < cx), ny = cy + (ty > cy) - (ty < cy);
                // Cross products: how far each candidate lies off the line.
                const long offX = std::labs((nx - sx0) * ey - (cy - sy0) * ex);
                const long offY = std::labs((cx - sx0) * ey - (ny - sy0) * ex);
                // Takes the unit move, x or y, that lies nearer the line from the previous node;
                // ties go to x. From (0,0) to (2,1), the first x-move is off by 1 and the y-move
                // by 2, so x is taken; next y wins, 1 against 2; then x. The path is (0,0), (1,0),
                // (1,1), (2,1).
                if (cx != tx && (cy == ty || offX <= offY))
                    cx = nx;
                else
                    cy = ny;
                out.push_back({cx * step, cy * step});
            }
        }
        s.swap(out);
    }
}

}  // namespace inksynth
