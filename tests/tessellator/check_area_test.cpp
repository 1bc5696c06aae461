// The result check measures a contour's odd-rule area by a sweep over t, or, for contours whose
// edges share long stretches of t, by windows in s. Both must give the same bits on any contour:
// the verdict of every polygon rests on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "tessellator/PolygonTessellation.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Contour {
  std::vector<double> s, t;
  void Add(double x, double y) {
    s.push_back(x);
    t.push_back(y);
  }
};

using Maker = std::function<Contour(std::mt19937_64 &, int)>;

double Uniform(std::mt19937_64 &rng, double a, double b) {
  return std::uniform_real_distribution<double>(a, b)(rng);
}
int Pick(std::mt19937_64 &rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

/// Both measures of the contour, with the tie the check takes (1e-9 of the extent) and a few others.
void ExpectSameArea(const Contour &c, const char *name, int seed) {
  const uint32_t n = uint32_t(c.s.size());
  double low = c.s[0], high = c.s[0], tLow = c.t[0], tHigh = c.t[0];
  for (uint32_t i = 0; i < n; ++i) {
    low = std::min(low, c.s[i]);
    high = std::max(high, c.s[i]);
    tLow = std::min(tLow, c.t[i]);
    tHigh = std::max(tHigh, c.t[i]);
  }
  const double extent = std::max(high - low, tHigh - tLow);
  for (const double tie : {kTessCheckTie * extent, 0.0, 1e-4 * extent, 1e-15 * extent}) {
    const double swept = CheckContourArea(c.s.data(), c.t.data(), n, low, tie, false);
    const double windowed = CheckContourArea(c.s.data(), c.t.data(), n, low, tie, true);
    EXPECT_EQ(std::memcmp(&swept, &windowed, sizeof swept), 0)
        << name << " seed " << seed << " tie " << tie << ": " << swept << " against " << windowed;
  }
}

TEST(CheckContourArea, WindowsGiveTheSweepsBits) {
  const std::pair<const char *, Maker> makers[] = {
      {"grid corners, many repeated and collinear",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const int g = Pick(rng, 2, 12);
         for (int i = 0; i < n; ++i) c.Add(Pick(rng, 0, g), Pick(rng, 0, g));
         return c;
       }},
      {"edges back and forth between few corners",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const int k = Pick(rng, 2, 5);
         std::vector<std::pair<double, double>> pool;
         for (int i = 0; i < k; ++i) pool.push_back({Uniform(rng, 0, 100), Uniform(rng, 0, 100)});
         for (int i = 0; i < n; ++i) c.Add(pool[i % k].first, pool[i % k].second);
         c.Add(Uniform(rng, 0, 100), Uniform(rng, 0, 100));
         return c;
       }},
      {"hub star",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         for (int i = 0; i < n; ++i) {
           const double a = 2 * kPi * i / n + Uniform(rng, 0, 1e-3);
           const double r = i % 3 == 0 ? 0 : 1000;
           c.Add(r * std::cos(a), r * std::sin(a));
         }
         return c;
       }},
      {"hub with spokes nearly alike, of any length",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const double base = Uniform(rng, 0, 2 * kPi);
         for (int i = 0; i < n; ++i) {
           if (i % 3 == 0) {
             c.Add(0, 0);
             continue;
           }
           // Angles a tiny step apart around a few directions, both ways from the hub.
           const double a = base + Pick(rng, 0, 3) * kPi / 2 +
                            Pick(rng, -3, 3) * std::pow(10.0, -Pick(rng, 5, 12));
           const double r = std::pow(10.0, Uniform(rng, -3, 3));
           c.Add(r * std::cos(a), r * std::sin(a));
         }
         return c;
       }},
      {"wedges at two hubs, rims at many distances",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const double hx = Uniform(rng, -300, 300), hy = Uniform(rng, -300, 300);
         while (int(c.s.size()) + 3 <= n) {
           // Most wedges at the origin, some at a second hub; their rims cross other wedges.
           const bool second = Pick(rng, 0, 4) == 0;
           const double x = second ? hx : 0, y = second ? hy : 0;
           const double a = Uniform(rng, 0, 2 * kPi), b = a + Uniform(rng, 0, 0.2);
           const double r = Uniform(rng, 100, 1000), q = Uniform(rng, 100, 1000);
           c.Add(x, y);
           c.Add(x + r * std::cos(a), y + r * std::sin(a));
           c.Add(x + q * std::cos(b), y + q * std::sin(b));
         }
         while (int(c.s.size()) < n) c.Add(Uniform(rng, -1000, 1000), Uniform(rng, -1000, 1000));
         return c;
       }},
      {"sawtooth",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const double jitter = Pick(rng, 0, 1) ? 1e-9 : 0;
         for (int i = 0; i + 1 < n; ++i) c.Add(i / 2 + (i % 2) * 0.5, i % 2 ? 1000 : Uniform(rng, 0, jitter));
         c.Add(n / 2, -10);
         return c;
       }},
      {"shallow edges",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         for (int i = 0; i < n; ++i) c.Add(Uniform(rng, 0, 1e6), Uniform(rng, 0, 1e-3));
         return c;
       }},
      {"zig-zag along a steep line, a little off it",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const double slopes[] = {0, 0.5, -3, 7.5};
         const double slope = slopes[Pick(rng, 0, 3)];
         const double near = std::pow(10.0, -Pick(rng, 9, 13));
         for (int k = 0; k + 1 < n; ++k) {
           const double t = k % 2 == 0 ? k / 2 : n - 2 - k / 2;
           c.Add(slope * t + Uniform(rng, -1, 1) * near * n, t);
         }
         c.Add(1000, n / 2);
         return c;
       }},
      {"edges run both ways near a steep line, some just off it",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const double slope = Uniform(rng, -8, 8);
         double ends[2][2] = {};
         for (int i = 0; i < n; ++i) {
           if (i % 4 == 0) {
             for (auto &end : ends) {
               end[1] = Uniform(rng, 0, 100);
               end[0] = slope * end[1] + Uniform(rng, -1, 1) * std::pow(10.0, -Uniform(rng, 2, 5));
             }
           }
           c.Add(ends[i % 2][0], ends[i % 2][1]);
         }
         return c;
       }},
      {"corners near a steep line in any order, a few astray",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const double slope = Uniform(rng, -8, 8);
         for (int i = 0; i < n; ++i) {
           const double t = Uniform(rng, 0, 100);
           const bool astray = Pick(rng, 0, 30) == 0;
           c.Add(astray ? Uniform(rng, -800, 800) : slope * t + Uniform(rng, -1e-9, 1e-9), t);
         }
         return c;
       }},
      {"strip wound into a spiral",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         const int half = n / 2;
         const double turns = half / Uniform(rng, 8, 40);
         const double width = Uniform(rng, 1, 8);
         for (int i = 0; i < half; ++i) {
           const double a = 2 * kPi * turns * i / half;
           c.Add((10 + 10 * a) * std::cos(a), (10 + 10 * a) * std::sin(a));
         }
         for (int i = n - half - 1; i >= 0; --i) {
           const double a = 2 * kPi * turns * i / (n - half);
           c.Add((10 + width + 10 * a) * std::cos(a), (10 + width + 10 * a) * std::sin(a));
         }
         return c;
       }},
      {"small boxes far apart and long edges between them",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         while (int(c.s.size()) + 4 <= n) {
           const double x = Pick(rng, -50, 50) * 20.0, y = Pick(rng, -50, 50) * 20.0;
           const double w = Uniform(rng, 0.5, 3), h = Uniform(rng, 0.5, 3);
           c.Add(x, y);
           c.Add(x + w, y);
           c.Add(x + w, y + h);
           c.Add(x, y + h);
         }
         while (int(c.s.size()) < n) c.Add(Uniform(rng, -1000, 1000), Uniform(rng, -1000, 1000));
         return c;
       }},
      {"near one line",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         for (int i = 0; i < n; ++i) {
           const double u = Uniform(rng, 0, 1);
           c.Add(100 * u, 37 * u + Uniform(rng, -1, 1) * std::pow(10.0, -Pick(rng, 6, 14)));
         }
         return c;
       }},
  };
  int seed = 0;
  for (const auto &[name, make] : makers) {
    for (int k = 0; k < 6; ++k, ++seed) {
      std::mt19937_64 rng(seed);
      Contour c = make(rng, Pick(rng, 130, 300));
      // Some far from the origin, some rounded to floats.
      const double offset = Pick(rng, 0, 1) ? 1e6 : 0;
      const bool rounded = Pick(rng, 0, 1) == 1;
      for (size_t i = 0; i < c.s.size(); ++i) {
        c.s[i] += offset;
        c.t[i] -= offset / 2;
        if (rounded) {
          c.s[i] = double(float(c.s[i]));
          c.t[i] = double(float(c.t[i]));
        }
      }
      ExpectSameArea(c, name, seed);
    }
  }
}

// Contours of thousands of corners have their values ordered by bytes, the high half of each key
// first; values far from zero and close together share that half, in runs of a few or of hundreds.
// A star around a centre is simple, so its odd-rule area is its shoelace area.
TEST(CheckContourArea, LargeStarsOfCloseValuesKeepTheirArea) {
  for (const double spread : {1.0, 100.0, 1e4}) {
    for (int seed = 0; seed < 3; ++seed) {
      std::mt19937_64 rng(seed);
      const int n = Pick(rng, 1100, 2600);
      Contour c;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double r = spread * Uniform(rng, 0.2, 0.5);
        c.Add(1e6 + r * std::cos(a), -1e6 + r * std::sin(a));
      }
      double shoelace = 0;
      for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        shoelace += ((c.s[i] - 1e6) * (c.t[j] + 1e6) - (c.s[j] - 1e6) * (c.t[i] + 1e6)) * 0.5;
      }
      const double area = CheckContourArea(c.s.data(), c.t.data(), uint32_t(n), c.s[0],
                                           kTessCheckTie * spread, true);
      EXPECT_NEAR(std::fabs(area), shoelace, 1e-6 * shoelace) << "spread " << spread << " seed " << seed;
      ExpectSameArea(c, "star of close values", seed);
    }
  }
}

// On contours of thousands of corners the windows order their edges from the corners' ranks, and
// then by their own values in the runs where those lie close: a run too long for that falls back
// to byte passes over all. Both ways must give the sweep's bits.
TEST(CheckContourArea, LargeContoursWithLongRunsOfCloseValuesGiveTheSweepsBits) {
  const std::pair<const char *, Maker> makers[] = {
      {"wheel with every other corner at the hub",
       [](std::mt19937_64 &rng, int n) {
         Contour c;
         for (int i = 0; i < n; ++i) {
           const double a = 2 * kPi * i / n + Uniform(rng, 0, 1e-4);
           c.Add(i % 2 == 0 ? 0 : 1000 * std::cos(a), i % 2 == 0 ? 0 : 1000 * std::sin(a));
         }
         return c;
       }},
      {"spiral whose turns share their corners' angles",
       [](std::mt19937_64 &, int n) {
         Contour c;
         const int half = n / 2;
         for (int i = 0; i < half; ++i) {
           const double a = 2 * kPi * i / 60;
           c.Add((10 + 10 * a) * std::cos(a), (10 + 10 * a) * std::sin(a));
         }
         for (int i = n - half - 1; i >= 0; --i) {
           const double a = 2 * kPi * i / 60;
           c.Add((15 + 10 * a) * std::cos(a), (15 + 10 * a) * std::sin(a));
         }
         return c;
       }},
      {"sawtooth of many teeth",
       [](std::mt19937_64 &, int n) {
         Contour c;
         for (int i = 0; i + 1 < n; ++i) c.Add(i / 2 + (i % 2) * 0.5, i % 2 ? 1000 : 0);
         c.Add(n / 2, -10);
         return c;
       }},
  };
  int seed = 100;
  for (const auto &[name, make] : makers) {
    for (int k = 0; k < 2; ++k, ++seed) {
      std::mt19937_64 rng(seed);
      Contour c = make(rng, Pick(rng, 2100, 2600));
      if (k == 1) {
        for (size_t i = 0; i < c.s.size(); ++i) {
          c.s[i] = double(float(c.s[i]));
          c.t[i] = double(float(c.t[i]));
        }
      }
      ExpectSameArea(c, name, seed);
    }
  }
}

}  // namespace

// Corners of a coarse grid, thousands of them, taken in random order: many corners share a place,
// so the windows find a hub, and its members' near edges include edges that only touch their
// stretch of t within the tie. Turned, scaled and moved, some corners rounded to floats.
TEST(CheckContourArea, LargeGridsMeetingAtHubsGiveTheSweepsBits) {
  for (const int seed : {102, 508, 550}) {
    std::mt19937_64 rng(seed);
    const int n = Pick(rng, 0, 3) == 0 ? Pick(rng, 60, 400) : Pick(rng, 400, 2700);
    if (Pick(rng, 0, 3) != 0) Pick(rng, 1, 12);
    const int g = Pick(rng, 2, 40);
    Contour c;
    for (int i = 0; i < n; ++i) {
      const int y = Pick(rng, 0, g);
      c.Add(Pick(rng, 0, g), y);
    }
    const double turn = Pick(rng, 0, 2) == 0 ? 0 : Uniform(rng, 0, 2 * kPi);
    const double scale = std::pow(10.0, Uniform(rng, -3, 3));
    const double ox = Pick(rng, 0, 1) ? 0 : Uniform(rng, -1e6, 1e6);
    const double oy = Pick(rng, 0, 1) ? 0 : Uniform(rng, -1e6, 1e6);
    for (size_t i = 0; i < c.s.size(); ++i) {
      const double x = c.s[i], y = c.t[i];
      c.s[i] = (x * std::cos(turn) - y * std::sin(turn)) * scale + ox;
      c.t[i] = (x * std::sin(turn) + y * std::cos(turn)) * scale + oy;
      if (Pick(rng, 0, 3) == 0) {
        c.s[i] = double(float(c.s[i]));
        c.t[i] = double(float(c.t[i]));
      }
    }
    ExpectSameArea(c, "large grid", seed);
  }
}
