"""Node conversion pairs: a DEF'd node of many fields or children used many times, nested WorldInfos
and a WorldInfo of a long text used many times, each against a light form of about the same size
in which the same fields, children and uses are not shared."""

HEADER = "#VRML V2.0 utf8\n"
N = 40000


# One triangle, so that every scene is written.
TRIANGLE = ("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
            "  coordIndex [ 0 1 2 -1 ] } }\n")


def write(path, parts, triangle=TRIANGLE):
    with open(path, "w") as f:
        f.write(HEADER)
        f.write("".join(parts))
        f.write(triangle)


def uses(name, count):
    # The instances sit in a Fog field, where the walk never goes: only node conversion meets them.
    return "Fog { x [\n" + "".join("USE %s\n" % name for _ in range(count)) + "] }\n"


def shared(definition, light_definition, n=N):
    """heavy: `definition` (DEF A) used n times; light: the same definition once, and n uses of the
    small `light_definition` (DEF B)."""
    def heavy(path):
        write(path, [definition, "DEF B Group { }\n", uses("A", n)])

    def light(path):
        write(path, [definition, light_definition, uses("B", n)])
    return heavy, light


def lights():
    body = "DEF A Group { children [\n" + "DirectionalLight { }\n" * N + "] }\n"
    return shared(body, "DEF B DirectionalLight { }\n")


def face_set_fields():
    body = "DEF A IndexedFaceSet {\n" + "solid TRUE\n" * N + "}\n"
    return shared(body, "DEF B IndexedFaceSet { solid TRUE }\n")


def face_set_values():
    body = "DEF A IndexedFaceSet {\n" + "coord Coordinate { }\n" * N + "}\n"
    return shared(body, "DEF B IndexedFaceSet { coord Coordinate { } }\n")


def shape_children():
    body = "DEF A Transform { children [\n" + "Box { }\n" * N + "] }\n"
    return shared(body, "DEF B Transform { children [ Box { } ] }\n")


def appearance_material():
    material = "DEF M Material {\n" + "shininess 0.5\n" * N + "}\n"
    small = "DEF S Material { shininess 0.5 }\n"

    def appearances(name):
        return "".join("Appearance { material USE %s }\n" % name for _ in range(N))

    def heavy(path):
        write(path, ["Fog { x [\n", material, small, appearances("M"), "] }\n"])

    def light(path):
        write(path, ["Fog { x [\n", material, small, appearances("S"), "] }\n"])
    return heavy, light


def nested_world_infos():
    n = 80000

    def heavy(path):
        write(path, ["WorldInfo { info \"i\" x\n" * n, "}\n" * n])

    def light(path):
        # The same nodes, fields and bytes, nested two deep.
        write(path, ["WorldInfo { info \"i\" x\n" * 2 + "}\n" * 2] * (n // 2))
    return heavy, light


def world_info_text():
    text = "WorldInfo { info \"" + "a" * (2 << 20) + "\" }\n"
    return shared("DEF A " + text, "DEF B WorldInfo { }\n", 8000)


def cfx_line_set():
    # A line set met before CFX mode gets no record; every instance after the WorldInfo is
    # converted, and takes what the first one found.
    body = "DEF A IndexedLineSet {\n" + "colorPerVertex TRUE\n" * N + "}\n"

    def scene(name):
        # Inside one top-level Group, so that the nodes after the WorldInfo are converted.
        return ["Group { children [\nFog { x [ ", body, "DEF B IndexedLineSet { }\n ] }\n",
                "WorldInfo { info \"CFX\" }\n", "Fog { x [\n", "USE %s\n" % name * N, "] }\n",
                TRIANGLE, "] }\n"]

    def heavy(path):
        write(path, scene("A"), "")

    def light(path):
        write(path, scene("B"), "")
    return heavy, light


PAIRS = [
    ("nodes-shared-lights",) + lights(),
    ("nodes-shared-face-set-fields",) + face_set_fields(),
    ("nodes-shared-face-set-values",) + face_set_values(),
    ("nodes-shared-shape-children",) + shape_children(),
    ("nodes-shared-material",) + appearance_material(),
    ("nodes-nested-world-infos",) + nested_world_infos(),
    ("nodes-shared-world-info-text",) + world_info_text(),
    ("nodes-cfx-shared-line-set",) + cfx_line_set(),
]
