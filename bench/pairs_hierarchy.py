"""Scene pairs for the group hierarchy: parent chains as deep as the walk allows under many leaves,
many shapes or many listings, against the same scenes kept shallow. Each heavy and light form
writes the same hierarchy lines."""

HEADER = "#VRML V2.0 utf8\n"
TRIANGLE = ("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
            "coordIndex [ 0 1 2 -1 ] } }")


def nested(levels, inner, out):
    """Writes `inner` inside `levels` nested Groups, one opening to a line."""
    out.write("Group { children [\n" * levels)
    inner(out)
    out.write("] }\n" * levels)


def empty_groups(levels):
    """`levels` nested groups around 1,000,000 empty groups: every leaf is removed."""
    def write(path):
        with open(path, "w") as out:
            out.write(HEADER)
            nested(levels, lambda o: o.write("Group { }\n" * 1000000), out)
            out.write(TRIANGLE + "\n")
    return write


def triangle_shapes(levels):
    """`levels` nested groups around 100,000 one-triangle Shapes: every Shape counts for each
    group above it."""
    def write(path):
        with open(path, "w") as out:
            out.write(HEADER)
            nested(levels, lambda o: o.write((TRIANGLE + "\n") * 100000), out)
    return write


def deep_lister(levels):
    """320,000 top-level USEs of a group of two Shapes, the last USE `levels` deep: the Shapes'
    parent is that last lister, so each of their 640,000 listings has its depth counted along it."""
    def write(path):
        with open(path, "w") as out:
            out.write(HEADER)
            out.write("DEF G Group { children [ %s %s ] }\n" % (TRIANGLE, TRIANGLE))
            out.write("USE G\n" * 319999)
            nested(levels, lambda o: o.write("USE G\n"), out)
    return write


PAIRS = [
    ("hierarchy-empty-groups", empty_groups(4000), empty_groups(10)),
    ("hierarchy-triangle-shapes", triangle_shapes(4000), triangle_shapes(10)),
    ("hierarchy-deep-lister", deep_lister(4000), deep_lister(1)),
]
