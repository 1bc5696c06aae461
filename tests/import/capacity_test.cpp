// The capacity table of README.md against the console driver: a scene at a row's number converts,
// one a step past it fails with "Not enough memory is available to process this model". The
// numbers are read from the README itself, so the table cannot drift from the code.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ConsoleRun.h"

namespace {

/// The number in the "at most" column of the README table row whose first cell starts with
/// `label`; 0 when there is no such row or its cell does not start with a number.
uint64_t ReadmeCapacity(const std::string &label) {
  std::ifstream readme(std::string(VEK_SOURCE_DIR) + "/README.md");
  std::string line;
  while (std::getline(readme, line)) {
    if (line.rfind("  | " + label, 0) != 0) continue;
    std::istringstream cells(line);
    std::string cell;
    std::getline(cells, cell, '|');  // the indent before the first bar
    std::getline(cells, cell, '|');  // the row's label
    std::getline(cells, cell, '|');  // at most
    uint64_t number = 0;
    bool digits = false;
    for (const char c : cell) {
      if (c == ' ' && !digits) continue;
      if (c == ',') continue;
      if (c < '0' || c > '9') break;
      number = number * 10 + static_cast<uint64_t>(c - '0');
      digits = true;
    }
    return number;
  }
  return 0;
}

constexpr char kHeader[] = "#VRML V2.0 utf8\n";
constexpr char kTriangleShape[] =
    "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] }"
    " coordIndex [ 0 1 2 -1 ] } }\n";

struct Scene {
  std::string text;
  uint32_t failLine;  ///< the line of the message when the scene is one past the capacity
};

/// `inner` inside `groups` Groups, each inside the one before and opened on a line of its own.
std::string InsideGroups(uint64_t groups, const std::string &inner) {
  std::string text;
  for (uint64_t k = 0; k < groups; ++k) text += "Group { children [\n";
  text += inner;
  for (uint64_t k = 0; k < groups; ++k) text += "] }\n";
  return text;
}

/// `levels` grouping nodes, each inside the one before, the innermost a Shape on the last line.
Scene NestedGroups(uint64_t levels) {
  return {kHeader + InsideGroups(levels - 1, kTriangleShape), static_cast<uint32_t>(levels + 1)};
}

/// A triangle Shape whose Appearance holds `levels` nested groups, where the shape walk does not
/// go; the group hierarchy still follows each group's parent chain, and fails at line 0.
Scene UnwalkedNestedGroups(uint64_t levels) {
  std::string text = std::string(kHeader) + "Shape { appearance Appearance { material\n" +
                     InsideGroups(levels - 1, "Group { }\n");
  text += "}\ngeometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] }"
          " coordIndex [ 0 1 2 -1 ] } }\n";
  return {text, 0};
}

/// A convex polygon of `triangles` triangles: as many corners and two more, on the unit circle.
Scene ConvexPolygon(uint64_t triangles) {
  const uint64_t corners = triangles + 2;
  std::string points, indices;
  char number[64];
  for (uint64_t k = 0; k < corners; ++k) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(corners);
    snprintf(number, sizeof number, "%.9f %.9f 0 ", std::cos(angle), std::sin(angle));
    points += number;
    indices += std::to_string(k) + " ";
  }
  return {std::string(kHeader) + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " +
              points + "] }\ncoordIndex [ " + indices + "-1 ] } }\n",
          3};
}

/// A square whose polygon takes `vertices` tessellator mesh vertices: its four corners, then the
/// last one repeated, one vertex for each index and five of the tessellator's own.
Scene SquareWithRepeatedCorner(uint64_t vertices) {
  const uint64_t indices = vertices - 5;
  std::string list = "0 1 2 3";
  for (uint64_t k = 4; k < indices; ++k) list += " 3";
  return {std::string(kHeader) +
              "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 1 1 0 0 1 0 ] }\n"
              "coordIndex [ " + list + " -1 ] } }\n",
          3};
}

/// `nodes` node records besides the root's: the triangle's three, then `Fog` nodes without braces,
/// which no parser array counts, one to a line.
Scene BracelessNodes(uint64_t nodes) {
  std::string text = std::string(kHeader) + kTriangleShape;
  const uint64_t fogs = nodes - 3;
  text.reserve(text.size() + 4 * fogs);
  for (uint64_t k = 0; k < fogs; ++k) text += "Fog\n";
  return {text, static_cast<uint32_t>(2 + fogs)};
}

/// `entries` Shape and grouping children: B holds a Shape and 4,094 empty groups (A and its USEs),
/// the top level B and its USEs, each taking B's 4,095 children again, then empty groups for the
/// rest. One past, the entry that finds no room is the last child of the last USE B, on line 2.
Scene ShapeChildren(uint64_t entries) {
  const uint64_t perB = 4096;  // B's own entry at the top level and its 4,095 children
  std::string text = std::string(kHeader) + "DEF B Group { children [ " + kTriangleShape;
  text.pop_back();
  text += " DEF A Group { }";
  for (uint64_t k = 2; k < perB - 1; ++k) text += " USE A";
  text += " ] }\n";
  for (uint64_t k = 1; k < entries / perB; ++k) text += "USE B ";
  text += "\n";
  for (uint64_t k = 0; k < entries % perB; ++k) text += "Group { } ";
  return {text + "\n", 2};
}

/// `shapes` face-set shapes, each with no polygon: one Shape walked 64 x 64 x n times through
/// three nested levels of USE, then top-level USEs for the rest. Every instance's line is that of
/// the Shape's DEF, line 2.
Scene EmptyFaceSetShapes(uint64_t shapes) {
  const uint64_t perLevel = 64;
  std::string text = std::string(kHeader) +
                     "Group { children [ DEF G2 Group { children [ DEF G1 Group { children [ "
                     "DEF S Shape { geometry IndexedFaceSet { coordIndex [ ] } }";
  for (uint64_t k = 1; k < perLevel; ++k) text += " USE S";
  text += " ] }\n";
  for (uint64_t k = 1; k < perLevel; ++k) text += " USE G1";
  text += " ] }\n";
  for (uint64_t k = 1; k < shapes / (perLevel * perLevel); ++k) text += " USE G2";
  text += " ] }\n";
  for (uint64_t k = 0; k < shapes % (perLevel * perLevel); ++k) text += "USE S ";
  return {text + "\n", 2};
}

/// A CFX scene in which each of `spans` buttons, one to a line, copies one span of the text.
Scene CfxSpans(uint64_t spans) {
  std::string text = std::string(kHeader) +
                     "Group { children [\nWorldInfo { info \"CFX\" }\nNavigationInfo { }\n";
  for (uint64_t k = 0; k < spans; ++k) {
    text += "DEF myButtonTransform" + std::to_string(k) + " Transform { }\n";
  }
  text += std::string(kTriangleShape) + "] }\n";
  return {text, static_cast<uint32_t>(4 + spans)};
}

struct CapacityCase {
  const char *name;
  const char *row;  ///< how the README row's first cell starts
  Scene (*scene)(uint64_t count);
};

TEST(Capacity, ReadmeRowsConvertAtTheirNumberAndFailOnePast) {
  const CapacityCase cases[] = {
      {"nesting", "nesting of grouping nodes that the shape walk enters", NestedGroups},
      {"unwalked", "nesting of grouping nodes where the walk does not go", UnwalkedNestedGroups},
      {"triangles", "triangles per polygon", ConvexPolygon},
      {"records", "tessellator mesh vertices", SquareWithRepeatedCorner},
      {"spans", "CFX mode: copied text spans per file", CfxSpans},
      {"nodes", "nodes and USE instances together per file", BracelessNodes},
      {"children", "Shape and grouping children per file", ShapeChildren},
      {"shapes", "face-set shapes per file", EmptyFaceSetShapes},
  };
  char pattern[] = "/tmp/vek_capacity_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  for (const CapacityCase &c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t capacity = ReadmeCapacity(c.row);
    ASSERT_NE(capacity, 0u) << "no number in the README row \"" << c.row << "\"";
    for (const uint64_t count : {capacity, capacity + 1}) {
      const Scene scene = c.scene(count);
      const std::string path = dir + "/" + c.name + std::to_string(count) + ".wrl";
      std::ofstream(path, std::ios::binary) << scene.text;
      const RunResult r = RunConverter("-q " + path);
      if (count == capacity) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vek7q-convert: Cannot import " + path + " (line " +
                             std::to_string(scene.failLine) +
                             "): Not enough memory is available to process this model.\n");
      }
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
