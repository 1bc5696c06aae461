"""Pairs of the shape walk and the geometry builder: Transforms nested deep or with many fields,
and face sets or line sets whose large nodes are visited again, through USE of the set, of the node,
or after another set. Each light form holds about the same text and writes about the same output,
with nothing large shared or nested."""

HEADER = "#VRML V2.0 utf8\n"
CFX = 'WorldInfo { info "CFX" }\n'
TRIANGLE = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n"


def write(path, parts):
    with open(path, "w") as f:
        f.write("".join(parts))


def numbers(count, width, scale=1.0):
    """`count` groups of `width` numbers, one group a line, distinct values."""
    return "\n".join(" ".join("%g" % (((i * (3 + k) + k) % 1000) * scale / 1000.0) for k in range(width))
                     for i in range(count))


def placements(levels):
    """DEF'd groups doubling at each level around one empty Shape: 2^levels placements."""
    parts = ["DEF P0 Group { children [ Shape { } ] }\n"]
    for i in range(1, levels + 1):
        parts.append("DEF P%d Group { children [ USE P%d USE P%d ] }\n" % (i, i - 1, i - 1))
    return parts


def nested_placements(depth, levels, path):
    # The placements are made inside the innermost Transform, so that every Shape lies `depth`
    # Transforms deep; the shallow form nests the rest as Groups, for the same text and visits.
    parts = [HEADER, TRIANGLE]
    for i in range(4000):
        kind = "Transform { translation 0.5 0.25 0 rotation 0 0 1 0.01" if i < depth else "Group {"
        parts.append("%s children [\n" % kind)
    parts.extend(placements(levels))
    parts.append("] }\n" * 4000)
    write(path, parts)


def fields_over_shapes(heavy, path):
    # 100,000 fields on one Transform: over 1,600 Shapes in the heavy form, over one in the light
    # form, whose 1,600 Shapes sit under a Transform of one field.
    many = "Transform {\n" + "translation 1 2 3\n" * 100000
    shapes = "Shape { }\n" * 1600
    if heavy:
        write(path, [HEADER, TRIANGLE, many, "children [\n", shapes, "] }\n"])
    else:
        write(path, [HEADER, TRIANGLE, many, "children [ Shape { } ] }\n",
                     "Transform { translation 1 2 3 children [\n", shapes, "] }\n"])


def big_face_set(points, index, extra=""):
    return ("Shape { geometry IndexedFaceSet { coord Coordinate { point [\n%s\n] }%s coordIndex [ %s ] } }\n"
            % (numbers(points, 3, 10.0), extra, index))


def shared_face_set(points, index, heavy, path, uses=200):
    # The large face set is placed `uses` times in the heavy form; the light form places it once
    # and a small face set of the same output `uses` times.
    big = "DEF Big " + big_face_set(points, index)
    small = "DEF Small " + TRIANGLE.replace("coordIndex [ 0 1 2 -1 ]", "coordIndex [ %s ]" % index)
    if heavy:
        write(path, [HEADER, TRIANGLE, big, small, "USE Big\n" * uses])
    else:
        write(path, [HEADER, TRIANGLE, big, small, "USE Small\n" * uses])


def alternating(heavy, path, points=500000, rounds=100):
    # Two large face sets met in turn: each visit comes after the other set's.
    a = "DEF A " + big_face_set(points, "0 1 2 -1")
    b = "DEF B " + big_face_set(points, "2 1 0 -1")
    small = "DEF S " + TRIANGLE
    uses = "USE A USE B\n" if heavy else "USE S USE S\n"
    write(path, [HEADER, a, b, small, uses * rounds])


def big_values(heavy, path, count=1048576, uses=200):
    # One triangle with large Normal, Color and TextureCoordinate nodes, placed `uses` times; the
    # light form places a triangle with small ones.
    def face_set(n):
        return ("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] }\n"
                " normal Normal { vector [ %s ] }\n color Color { color [ %s ] }\n"
                " texCoord TextureCoordinate { point [ %s ] }\n"
                " coordIndex [ 0 1 2 -1 ] normalIndex [ 0 1 2 -1 ] colorIndex [ 2 1 0 -1 ]"
                " texCoordIndex [ 1 2 0 -1 ] } }\n" % (numbers(n, 3), numbers(n, 3), numbers(n, 2)))
    big = "DEF Big " + face_set(count)
    small = "DEF Small " + face_set(3)
    write(path, [HEADER, big, small, ("USE Big\n" if heavy else "USE Small\n") * uses])


def shared_nodes(heavy, path, points=100000, sets=1600):
    # Distinct one-triangle face sets that USE one large Coordinate and Normal, Color and
    # TextureCoordinate; in the light form each has small nodes of its own, the large ones
    # sit in one face set.
    parts = [HEADER, "Shape { geometry IndexedFaceSet {\n coord DEF C Coordinate { point [ %s ] }\n"
             " normal DEF N Normal { vector [ %s ] }\n color DEF K Color { color [ %s ] }\n"
             " texCoord DEF T TextureCoordinate { point [ %s ] }\n coordIndex [ 0 1 2 -1 ] } }\n"
             % (numbers(points, 3, 10.0), numbers(points, 3), numbers(points, 3), numbers(points, 2))]
    for i in range(sets):
        j = (i * 37) % (points - 3)
        if heavy:
            parts.append("Shape { geometry IndexedFaceSet { coord USE C normal USE N color USE K "
                         "texCoord USE T coordIndex [ %d %d %d -1 ] } }\n" % (j, j + 1, j + 2))
        else:
            parts.append("Shape { geometry IndexedFaceSet { coord Coordinate { point [ %s ] } "
                         "normal Normal { vector [ 0 0 1 0 1 0 1 0 0 ] } color Color { color [ 1 0 0 0 1 0 0 0 1 ] } "
                         "texCoord TextureCoordinate { point [ 0 0 1 0 0 1 ] } coordIndex [ 0 1 2 -1 ] } }\n"
                         % numbers(3, 3, 10.0).replace("\n", " "))
    write(path, parts)


def cfx_lines(heavy, path, points=100000, sets=1600):
    # CFX line sets sharing one large Coordinate and Color; in the light form each has small ones.
    parts = [HEADER, "Group { children [\n", CFX, TRIANGLE,
             "Shape { geometry IndexedLineSet { coord DEF C Coordinate { point [ %s ] }\n"
             " color DEF K Color { color [ %s ] } coordIndex [ 0 1 -1 ] } }\n"
             % (numbers(points, 3, 10.0), numbers(points, 3))]
    for i in range(sets):
        j = (i * 37) % (points - 2)
        if heavy:
            parts.append("Shape { geometry IndexedLineSet { coord USE C color USE K "
                         "coordIndex [ %d %d -1 ] } }\n" % (j, j + 1))
        else:
            parts.append("Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0 1 1 1 ] } "
                         "color Color { color [ 1 0 0 ] } coordIndex [ 0 1 -1 ] } }\n")
    parts.append("] }\n")
    write(path, parts)


PAIRS = [
    ("walk-deep-transforms", lambda p: nested_placements(4000, 20, p), lambda p: nested_placements(100, 20, p)),
    ("walk-transform-fields", lambda p: fields_over_shapes(True, p), lambda p: fields_over_shapes(False, p)),
    ("walk-shared-set", lambda p: shared_face_set(1000000, "", True, p),
     lambda p: shared_face_set(1000000, "", False, p)),
    ("walk-shared-set-index", lambda p: shared_face_set(1000000, "0 1 2 -1", True, p),
     lambda p: shared_face_set(1000000, "0 1 2 -1", False, p)),
    ("walk-alternating-sets", lambda p: alternating(True, p), lambda p: alternating(False, p)),
    ("walk-big-values", lambda p: big_values(True, p), lambda p: big_values(False, p)),
    ("walk-shared-nodes", lambda p: shared_nodes(True, p), lambda p: shared_nodes(False, p)),
    ("walk-cfx-lines", lambda p: cfx_lines(True, p), lambda p: cfx_lines(False, p)),
]
