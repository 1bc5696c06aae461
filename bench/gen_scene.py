#!/usr/bin/env python3
"""Writes large VRML 2.0 scenes for the end-to-end benchmark.

usage: gen_scene.py KIND TRIANGLES OUT.wrl
KIND: triangles | quads | mixed | shapes | coords | numbers
"""
import math
import random
import sys


def grid_points(n):
    """An n x n height field, written as one point list."""
    out = []
    for j in range(n):
        for i in range(n):
            out.append("%.4f %.4f %.4f" % (i * 0.1, math.sin(i * 0.05) * math.cos(j * 0.05), j * 0.1))
    return out


def face_set(points, indices, material="0.8 0.6 0.4"):
    return ("Shape {\n appearance Appearance { material Material { diffuseColor %s } }\n"
            " geometry IndexedFaceSet {\n  coord Coordinate { point [\n%s\n  ] }\n"
            "  coordIndex [\n%s\n  ]\n }\n}\n" % (material, ",\n".join(points), "\n".join(indices)))


def cells(n):
    for j in range(n - 1):
        for i in range(n - 1):
            a = j * n + i
            yield a, a + 1, a + n + 1, a + n


def scene_triangles(triangles):
    n = int(math.sqrt(triangles / 2)) + 2
    idx = []
    for a, b, c, d in cells(n):
        idx.append("%d %d %d -1 %d %d %d -1" % (a, b, c, a, c, d))
    return face_set(grid_points(n), idx)


def scene_quads(triangles):
    n = int(math.sqrt(triangles / 2)) + 2
    idx = ["%d %d %d %d -1" % q for q in cells(n)]
    return face_set(grid_points(n), idx)


def scene_mixed(triangles):
    # Rows of fans: polygons of 3 to 8 corners around a centre of each cell block.
    rnd = random.Random(7)
    pts, idx, made = [], [], 0
    while made < triangles:
        k = rnd.randint(3, 8)
        cx, cz = rnd.random() * 100, rnd.random() * 100
        base = len(pts)
        for c in range(k):
            t = 2 * math.pi * c / k
            r = 0.3 if c % 2 else 0.5  # concave star-like outlines for k >= 6
            pts.append("%.4f 0 %.4f" % (cx + r * math.cos(t), cz + r * math.sin(t)))
        idx.append(" ".join(str(base + c) for c in range(k)) + " -1")
        made += k - 2
    return face_set(pts, idx)


def scene_shapes(triangles):
    # Many small shapes: a DEF'd box-like face set used again under transforms.
    cube = ["0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"]
    faces = ["0 1 2 3 -1", "4 7 6 5 -1", "0 4 5 1 -1", "1 5 6 2 -1", "2 6 7 3 -1", "3 7 4 0 -1"]
    parts = ["DEF Cube Transform { children [ %s ] }\n" % face_set(cube, faces)]
    count = max(1, triangles // 12)
    for s in range(count):
        parts.append("Transform { translation %d %d %d children [ USE Cube ] }\n"
                     % (s % 100 * 2, s // 100 % 100 * 2, s // 10000 * 2))
    return "".join(parts)


def scene_coords(triangles):
    # Long coordinate lists with many duplicates, so the point merge does real work.
    n = int(math.sqrt(triangles / 2)) + 2
    pts, idx = [], []
    grid = grid_points(n)
    for a, b, c, d in cells(n):
        base = len(pts)
        pts.extend([grid[a], grid[b], grid[c], grid[d]])
        idx.append("%d %d %d -1 %d %d %d -1" % (base, base + 1, base + 2, base, base + 2, base + 3))
    return face_set(pts, idx)


def scene_numbers(triangles):
    # A long run of numbers in a field that no node knows (30 bytes of it per requested triangle,
    # 30 MB at the default size) beside a small height field, so that the reader's number path
    # carries the run.
    rnd = random.Random(11)
    target = 30 * triangles
    lines, size = [], 0
    while size < target:
        line = " ".join("%.5f" % (rnd.random() * 2000.0 - 1000.0) for _ in range(8))
        lines.append(line)
        size += len(line) + 2
    n = 50
    idx = []
    for a, b, c, d in cells(n):
        idx.append("%d %d %d -1 %d %d %d -1" % (a, b, c, a, c, d))
    return ("Transform {\n sampleValues [\n%s\n ]\n children [\n%s ]\n}\n"
            % (",\n".join(lines), face_set(grid_points(n), idx)))


def main():
    kind, triangles, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    body = globals()["scene_" + kind](triangles)
    with open(out, "w") as f:
        f.write("#VRML V2.0 utf8\n# generated benchmark scene: %s\n" % kind)
        f.write(body)


if __name__ == "__main__":
    main()
