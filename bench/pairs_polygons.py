"""Polygon pairs for bench/scene_pairs.py: files of large polygons against files of as many corners
in convex polygons. Every polygon goes the whole way: the sweep, the result check, the triangles and
the mapping of its corners to them.

- convex-2732-vs-100: circles of 2,732 corners against circles of 100, about the same corners and
  triangles in all; large convex polygons must cost per corner what small ones do.
- zigzag-1000: 40 zig-zags of 1,000 corners (larger ones give more triangles than the output
  list holds) against 40 circles of 1,000 corners; target 50, since its meeting places grow as
  the square of its corners.
- sawtooth, alternating, hub-star, comb: 40 hostile polygons of 2,700 corners each against 40
  circles of 2,700 corners.
"""
import math

HOSTILE_CORNERS = 2700
HOSTILE_POLYGONS = 40


def write_scene(path, polygons):
    """One IndexedFaceSet holding every polygon (a list of (x, y) corners in the plane z = 0)."""
    with open(path, "w") as out:
        out.write("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\ncoord Coordinate { point [\n")
        for polygon in polygons:
            out.write(",\n".join("%.9g %.9g 0" % p for p in polygon))
            out.write(",\n")
        out.write("] }\ncoordIndex [\n")
        first = 0
        for polygon in polygons:
            out.write(" ".join(str(first + i) for i in range(len(polygon))))
            out.write(" -1\n")
            first += len(polygon)
        out.write("] } }\n")


def circle(n, offset):
    return [(offset + 1000 * math.cos(2 * math.pi * i / n), 1000 * math.sin(2 * math.pi * i / n))
            for i in range(n)]


def zigzag(n, offset):
    """Back and forth along one line, each edge shorter than the last, and one corner off it."""
    points = []
    for k in range(n - 1):
        x = k // 2 if k % 2 == 0 else n - 2 - k // 2
        points.append((offset + x, 0.5 * x))
    points.append((offset, 1000))
    return points


def sawtooth(n, offset):
    """Tall teeth on a base, every tooth edge across the same stretch."""
    teeth = (n - 2) // 2
    points = [(offset + teeth, -10)]
    for i in range(teeth - 1, -1, -1):
        points.append((offset + i + 1, 0))
        points.append((offset + i + 0.5, 1000))
    points.append((offset, -10))
    return points


def alternating(n, offset):
    """A and B taken in turn, then C and the middle of C and A."""
    points = []
    for _ in range((n - 2) // 2):
        points.append((offset, 0))
        points.append((offset + 300, 1000))
    points.append((offset + 1000, 0))
    points.append((offset + 500, 0))
    return points


def hub_star(n, offset):
    """Wedges with their tips at one hub."""
    points = []
    wedges = n // 3
    for w in range(wedges):
        a = 2 * math.pi * w / wedges
        b = a + 0.6 * 2 * math.pi / wedges
        points += [(offset, 0), (offset + 1000 * math.cos(a), 1000 * math.sin(a)),
                   (offset + 1000 * math.cos(b), 1000 * math.sin(b))]
    return points


def comb(n, offset):
    """Long teeth from a spine, stacked across the sweep."""
    teeth = (n - 2) // 4
    points = [(offset, 0)]
    for i in range(teeth):
        points += [(offset + 1000, 4 * i), (offset + 1000, 4 * i + 2), (offset + 10, 4 * i + 2),
                   (offset + 10, 4 * i + 4)]
    points.append((offset, 4 * teeth))
    return points


def many(shape, corners, count):
    return lambda path: write_scene(path, [shape(corners, 3000.0 * k) for k in range(count)])


PAIRS = [("convex-2732-vs-100", many(circle, 2732, 110), many(circle, 100, 3005)),
         ("zigzag-1000", many(zigzag, 1000, HOSTILE_POLYGONS), many(circle, 1000, HOSTILE_POLYGONS),
          50.0)]
for name, shape, target in [("sawtooth", sawtooth, 3.0), ("alternating", alternating, 3.0),
                            ("hub-star", hub_star, 3.0), ("comb", comb, 3.0)]:
    PAIRS.append(("%s-%d" % (name, HOSTILE_CORNERS), many(shape, HOSTILE_CORNERS, HOSTILE_POLYGONS),
                  many(circle, HOSTILE_CORNERS, HOSTILE_POLYGONS), target))
