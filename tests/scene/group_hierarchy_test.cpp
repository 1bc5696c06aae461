// The group hierarchy: names, numbering, pruning, collapsing and the walk, on small scenes, and
// its bounds on hand-made hierarchies that no walk of a file would reach.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GeometryFixture.h"
#include "foundation/ErrorState.h"
#include "scene/GroupHierarchy.h"

namespace {

using Walked = std::vector<std::pair<std::string, uint32_t>>;

/// A Shape holding one triangle; `def` names it when not empty.
std::string Tri(const std::string &def = "") {
  return (def.empty() ? "" : "DEF " + def + " ") +
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
         "coordIndex [ 0 1 2 -1 ] } }\n";
}

/// A Shape whose face set has no coordIndex, so no triangles.
std::string Bare(const std::string &def = "") {
  return (def.empty() ? "" : "DEF " + def + " ") +
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } } }\n";
}

std::string Scene(const std::string &body) { return "#VRML V2.0 utf8\n" + body; }

class GroupsTest : public GeometryTest {
protected:
  Walked Walk() {
    GroupHierarchy &h = model->hierarchy;
    const uint32_t announced = h.BeginGroups();
    Walked out;
    for (GroupRecord *g = h.NextGroup(); g != nullptr; g = h.NextGroup()) out.emplace_back(g->name, g->depth);
    EXPECT_EQ(announced, out.size());
    return out;
  }
};

struct HierarchyCase {
  const char *name;
  std::string body;
  Walked walked;
};

TEST(GroupNameLess, FollowsStrcmpOrder) {
  const std::string long63(63, 'n');
  const std::vector<std::string> names = {
      "", "a", "b", "ab", "Cube", "Cube#1", "Cube#2", "Cube-1", "Object#10", "Object#9",
      "abcdefgh", "abcdefgi", "abcdefgh1", "abcdefghijklmnop", "abcdefghijklmnoq",
      "\x01", "\x01\x01", "\x7f", "\x80", "\xff", "a\xe9" "b", "a\x01" "b",
      long63, long63.substr(0, 62) + "m", long63.substr(0, 62) + "\xff"};
  for (const std::string &x : names) {
    for (const std::string &y : names) {
      SCOPED_TRACE(x + " / " + y);
      GroupRecord a{};
      GroupRecord b{};
      // Bytes past a name's end may hold anything: they must not decide.
      memset(a.name, 'z', sizeof a.name);
      memset(b.name, 'A', sizeof b.name);
      memcpy(a.name, x.c_str(), x.size() + 1);
      memcpy(b.name, y.c_str(), y.size() + 1);
      EXPECT_EQ(GroupNameLess()(&a, &b), strcmp(a.name, b.name) < 0);
    }
  }
}

TEST_F(GroupsTest, NamesPruningAndCollapsing) {
  const std::string transformOfTwo = "Transform { children [ " + Tri() + Tri() + " ] }\n";
  const HierarchyCase cases[] = {
      {"one named shape", Tri("Wheel"), {{"Wheel", 1}}},
      {"one unnamed shape is cut to Object", Tri(), {{"Object", 1}}},
      {"example: numbered transforms and shapes", transformOfTwo + transformOfTwo + Tri("Wheel"),
       {{"Object-1", 1}, {"Object-1-1", 2}, {"Object-1-2", 2}, {"Object-2", 1}, {"Object-2-1", 2},
        {"Object-2-2", 2}, {"Wheel", 1}}},
      {"shape without triangles is removed", Tri("A") + Bare("B"), {{"A", 1}}},
      {"single-child transform collapses into its shape",
       "DEF T Transform { children [ " + Tri() + " ] }\n" + Tri("W"), {{"T", 1}, {"W", 1}}},
      {"the root unwraps its only child", "DEF T Transform { children [ " + Tri() + Tri() + " ] }\n",
       {{"T-1", 1}, {"T-2", 1}}},
      {"a kept shape behind a removed first child is lost",
       "DEF T Transform { children [ " + Bare("E") + Tri("G") + " ] }\n" + Tri("W"), {{"W", 1}}},
      {"shared stems keep their numbers",
       "DEF Box Group { children [ " + Tri() + Tri() + Tri("Boxes") + " ] }\n",
       {{"Box-1", 1}, {"Box-2", 1}, {"Boxes", 1}}},
  };
  for (const HierarchyCase &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_TRUE(Build(Scene(c.body))) << Code() << " at line " << Line();
    EXPECT_EQ(Walk(), c.walked);
  }
}

TEST_F(GroupsTest, WalkNamesTheShapes) {
  ASSERT_TRUE(Build(Scene("DEF T Transform { children [ " + Tri() + " ] }\n" + Tri("W"))));
  ASSERT_EQ(Walk(), (Walked{{"T", 1}, {"W", 1}}));
  ASSERT_EQ(model->shapes.Size(), 2u);
  EXPECT_STREQ(model->shapes.At(0)->name, "T");
  EXPECT_STREQ(model->shapes.At(1)->name, "W");
}

TEST_F(GroupsTest, LongDefNamesAreCutTo63Characters) {
  const std::string longName(70, 'n');
  ASSERT_TRUE(Build(Scene(Tri(longName) + Tri("W"))));
  EXPECT_EQ(Walk(), (Walked{{std::string(63, 'n'), 1}, {"W", 1}}));
}

TEST_F(GroupsTest, GroupsSharedThroughUseAreListedUnderEveryInstance) {
  // 40 USEs of a group of 40 shapes: the child table and the walk outgrow 16 entries per group.
  std::string body = "DEF G Group { children [\n";
  for (int i = 0; i < 40; ++i) body += Tri();
  body += "] }\n";
  for (int i = 0; i < 40; ++i) body += "USE G\n";
  ASSERT_TRUE(Build(Scene(body))) << Code() << " at line " << Line();
  const Walked walked = Walk();
  ASSERT_EQ(walked.size(), 41u * 41u);
  EXPECT_EQ(walked[0], (Walked::value_type{"G", 1}));
  EXPECT_EQ(walked[1], (Walked::value_type{"G-1", 2}));
  EXPECT_EQ(walked[41], (Walked::value_type{"G", 1}));
}

/// A hierarchy made by hand: group i's children are the groups listed in `children[i]`.
class HandMadeHierarchy : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareMemoryPool());
    h = &GetSceneModel()->hierarchy;
    geometry.tableTriangleCount = 1;
  }

  void Make(const std::vector<std::vector<uint32_t>> &children, const std::vector<bool> &withShape) {
    uint32_t entries = 0;
    for (const auto &c : children) entries += static_cast<uint32_t>(c.size());
    ASSERT_TRUE(InitGroupHierarchy(h, static_cast<uint32_t>(children.size()), entries));
    uint32_t next = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      GroupRecord g{};
      g.flags = kGroupCreated;
      g.shape = withShape[i] ? &geometry : nullptr;
      g.firstChild = children[i].empty() ? 0 : next;
      g.childCount = static_cast<uint32_t>(children[i].size());
      next += g.childCount;
      h->groups.PushBack(g);
    }
    for (const auto &c : children) {
      for (uint32_t k : c) h->children.PushBack(&h->groups.At(k));
    }
  }

  GroupHierarchy *h = nullptr;
  ShapeRecord geometry;
};

TEST_F(HandMadeHierarchy, ACycleEndsWith28) {
  // Group 1 lists itself, as a DEF node holding a USE of itself would.
  Make({{1}, {1, 2}, {}}, {false, false, true});
  EXPECT_FALSE(BuildGroupHierarchy(h));
  EXPECT_EQ(GetErrorState()->code, kMsgNoMemoryForModel);
  EXPECT_EQ(GetErrorState()->line, 0u);
}

TEST_F(HandMadeHierarchy, ExponentialSharingEndsWith28) {
  // Each level lists the level below twice: 2^40 paths over 44 groups.
  constexpr uint32_t kLevels = 40;
  std::vector<std::vector<uint32_t>> children(kLevels + 3);
  std::vector<bool> withShape(kLevels + 3, false);
  children[0] = {kLevels};  // the root holds the top level
  for (uint32_t i = 2; i <= kLevels; ++i) children[i] = {i - 1, i - 1};
  children[1] = {kLevels + 1, kLevels + 2};
  withShape[kLevels + 1] = withShape[kLevels + 2] = true;
  Make(children, withShape);
  EXPECT_FALSE(BuildGroupHierarchy(h));
  EXPECT_EQ(GetErrorState()->code, kMsgNoMemoryForModel);
}

TEST_F(HandMadeHierarchy, NothingCollapsesAbove65536Groups) {
  // The root holds T, which holds the one shape; the other groups stand alone. T is removed
  // (one child): collapsed, its shape takes its place; not collapsed, T hides it from the walk.
  for (const uint32_t n : {65536u, 65537u}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<uint32_t>> children(n);
    std::vector<bool> withShape(n, false);
    children[0] = {1};
    children[1] = {2};
    withShape[2] = true;
    Make(children, withShape);
    ASSERT_TRUE(BuildGroupHierarchy(h));
    std::vector<std::string> walked;
    h->BeginGroups();
    for (GroupRecord *g = h->NextGroup(); g != nullptr; g = h->NextGroup()) walked.push_back(g->name);
    EXPECT_EQ(walked, n == 65536u ? std::vector<std::string>{"Object"} : std::vector<std::string>{});
  }
}

TEST_F(HandMadeHierarchy, EmptyHierarchyWalksNothing) {
  ASSERT_TRUE(InitGroupHierarchy(h, 1, 0));
  EXPECT_EQ(h->BeginGroups(), 0u);
  EXPECT_EQ(h->NextGroup(), nullptr);
}

/// The collapse written plainly, recounting the root's live children at the end of every call.
struct PlainCollapse {
  struct Group {
    bool removed;
    uint32_t first, count, geometry;
  };
  std::vector<Group> g;
  std::vector<uint32_t> children;

  int FindKept(uint32_t c) const {
    for (;;) {
      if (g[c].count == 0) return -1;
      const uint32_t f = children[g[c].first];
      if (!g[f].removed) return static_cast<int>(f);
      c = f;
    }
  }
  void Collapse(uint32_t i) {
    const uint32_t first = g[i].first, count = g[i].count;
    for (uint32_t e = first; e < first + count; ++e) {
      const uint32_t c = children[e];
      if (!g[c].removed) {
        Collapse(c);
      } else if (g[c].count == 0 || g[c].geometry == 0) {
        g[c].count = 0;
      } else if (const int r = FindKept(c); r >= 0) {
        children[e] = static_cast<uint32_t>(r);
        Collapse(static_cast<uint32_t>(r));
      } else {
        g[c].count = 0;
      }
    }
    int live = 0, only = -1;
    for (uint32_t e = g[0].first; e < g[0].first + g[0].count; ++e) {
      if (!g[children[e]].removed) ++live, only = static_cast<int>(children[e]);
    }
    if (live == 1 && g[only].count > 0 && g[only].geometry > 0) {
      g[0].first = g[only].first;
      g[0].count = g[only].count;
      g[only].removed = true;
    }
  }
};

/// Gives the groups of `h` random geometry counts, removes those for which `removed` says so
/// (never the root), and compares CollapseGroups with the plain recount.
template <class Removed>
void CollapseAgreesWithPlain(GroupHierarchy *h, std::mt19937 &random, Removed removed) {
  PlainCollapse plain;
  const uint32_t n = static_cast<uint32_t>(h->groups.Size());
  for (uint32_t i = 0; i < n; ++i) {
    GroupRecord &g = h->groups.At(i);
    g.geometryCount = random() % 3;
    if (i > 0 && removed()) g.flags |= kGroupRemoved;
    plain.g.push_back({(g.flags & kGroupRemoved) != 0, g.firstChild, g.childCount, g.geometryCount});
  }
  for (uint64_t e = 0; e < h->children.Size(); ++e) {
    plain.children.push_back(static_cast<uint32_t>(h->children.At(e) - h->groups.Begin()));
  }
  ASSERT_TRUE(CollapseGroups(h, &h->groups.Front()));
  plain.Collapse(0);
  for (uint32_t i = 0; i < n; ++i) {
    const GroupRecord &g = h->groups.At(i);
    EXPECT_EQ((g.flags & kGroupRemoved) != 0, plain.g[i].removed) << "group " << i;
    EXPECT_EQ(g.firstChild, plain.g[i].first) << "group " << i;
    EXPECT_EQ(g.childCount, plain.g[i].count) << "group " << i;
  }
  for (uint64_t e = 0; e < h->children.Size(); ++e) {
    EXPECT_EQ(h->children.At(e) - h->groups.Begin(), plain.children[e]) << "entry " << e;
  }
}

TEST_F(HandMadeHierarchy, CollapseAgreesWithThePlainRecount) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const uint32_t n = 2 + random() % 30;
    std::vector<std::vector<uint32_t>> lists(n);
    for (uint32_t i = 1; i < n; ++i) lists[random() % (i < 4 ? i : i / 2 + 1)].push_back(i);
    Make(lists, std::vector<bool>(n, false));
    CollapseAgreesWithPlain(h, random, [&random] { return random() % 2 == 0; });
  }
}

/// The passes that follow parent chains, written as plain climbs from every group.
struct PlainClimbs {
  static bool Count(GroupHierarchy *h) {
    for (uint64_t i = 1; i < h->groups.Size(); ++i) {
      const GroupRecord &g = h->groups.At(i);
      if (g.shape == nullptr || g.shape->tableTriangleCount == 0) continue;
      uint32_t steps = 0;
      for (GroupRecord *a = g.parent; a != nullptr; a = a->parent) {
        if (++steps > kMaxShapeTreeDepth) return false;
        ++a->geometryCount;
      }
    }
    return true;
  }
  static bool Mark(GroupHierarchy *h) {
    for (uint64_t i = 1; i < h->groups.Size(); ++i) {
      GroupRecord &g = h->groups.At(i);
      if (g.childCount != 0) continue;
      if (g.shape == nullptr || g.shape->tableTriangleCount == 0) g.flags |= kGroupRemoved;
      uint32_t steps = 0;
      for (GroupRecord *a = g.parent; a != nullptr; a = a->parent) {
        if (++steps > kMaxShapeTreeDepth) return false;
        if (a->geometryCount <= 1 || a->childCount <= 1) a->flags |= kGroupRemoved;
      }
    }
    return true;
  }
  static uint32_t Depth(const GroupRecord *g) {
    uint32_t depth = 0;
    uint32_t steps = 0;
    for (const GroupRecord *a = g->parent; a != nullptr && steps <= kMaxShapeTreeDepth;
         a = a->parent, ++steps) {
      const bool root = (a->flags & kGroupRoot) != 0;
      if (!root && (a->flags & kGroupRemoved) != 0) continue;
      ++depth;
      if (root) break;
    }
    return depth;
  }
};

/// A random hierarchy whose groups may be listed by several groups earlier in a random order,
/// so that a group's parent (its last lister) may come before or after it; with `chain`, a line
/// of that many single-child groups runs down from the root first, past the parent-chain bound.
struct SharedHierarchy {
  std::vector<std::vector<uint32_t>> children;
  std::vector<int> shapes;  ///< 0 none, 1 with triangles, 2 without

  SharedHierarchy(std::mt19937 &random, uint32_t n, uint32_t chain) : children(n), shapes(n) {
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::shuffle(order.begin() + 1 + chain, order.end(), random);
    for (uint32_t p = 1; p < n; ++p) {
      const uint32_t g = order[p];
      const uint32_t listers = p <= chain ? 1 : 1 + random() % 3;
      for (uint32_t k = 0; k < listers; ++k) {
        const uint32_t at = p <= chain ? p - 1 : chain + random() % (p - chain);
        children[order[at]].push_back(g);
      }
      shapes[g] = static_cast<int>(random() % 3);
    }
  }
};

class HierarchyPasses : public HandMadeHierarchy {
protected:
  void Fill(const SharedHierarchy &s) {
    std::vector<bool> withShape(s.shapes.size());
    for (size_t i = 0; i < s.shapes.size(); ++i) withShape[i] = s.shapes[i] != 0;
    Make(s.children, withShape);
    empty.tableTriangleCount = 0;
    for (size_t i = 0; i < s.shapes.size(); ++i) {
      if (s.shapes[i] == 2) h->groups.At(i).shape = &empty;
    }
    // The parent of a group is the last group, in order, that lists it.
    for (uint64_t i = 0; i < h->groups.Size(); ++i) {
      GroupRecord &g = h->groups.At(i);
      for (uint32_t k = 0; k < g.childCount; ++k) h->children.At(g.firstChild + k)->parent = &g;
    }
    h->groups.At(0).flags |= kGroupRoot;
    h->groups.At(0).parent = nullptr;
  }

  struct State {
    std::vector<uint32_t> flags, counts;
  };
  State Take() const {
    State state;
    for (uint64_t i = 0; i < h->groups.Size(); ++i) {
      state.flags.push_back(h->groups.At(i).flags);
      state.counts.push_back(h->groups.At(i).geometryCount);
    }
    return state;
  }
  void Put(const State &state) {
    for (uint64_t i = 0; i < h->groups.Size(); ++i) {
      h->groups.At(i).flags = state.flags[i];
      h->groups.At(i).geometryCount = state.counts[i];
    }
  }

  ShapeRecord empty;
};

TEST_F(HierarchyPasses, CountMarkAndWalkDepthsAgreeWithPlainClimbs) {
  std::mt19937 random(11);
  // Small shared hierarchies, shared ones below a chain long enough that climbing every chain
  // would cost more than measuring them, and ones whose chains pass the bound by a few groups
  // either way.
  const struct {
    uint32_t rounds, extra, chain;
  } shapes[] = {{300, 40, 0},
                {30, 40, 3000},
                {3, 30, kMaxShapeTreeDepth - 2},
                {3, 30, kMaxShapeTreeDepth + 3}};
  for (const auto &shape : shapes) {
    for (uint32_t round = 0; round < shape.rounds; ++round) {
      SCOPED_TRACE(testing::Message() << "chain " << shape.chain << " round " << round);
      const uint32_t n = 1 + shape.chain + 1 + random() % shape.extra;
      SharedHierarchy hierarchy(random, n, shape.chain);
      Fill(hierarchy);
      const State before = Take();
      const bool plainCounted = PlainClimbs::Count(h);
      const bool plainMarked = plainCounted && PlainClimbs::Mark(h);
      const State plain = Take();
      Put(before);
      ASSERT_EQ(CountGroupGeometry(h), plainCounted);
      if (plainCounted) {
        ASSERT_EQ(MarkRemovedGroups(h), plainMarked);
      }
      if (plainMarked) {
        EXPECT_EQ(Take().counts, plain.counts);
        EXPECT_EQ(Take().flags, plain.flags);
      }
      // The walk over every group, some twice, with removed groups among the ancestors; a walk
      // depth looks at most kMaxShapeTreeDepth + 1 ancestors, wherever the chain ends.
      for (uint64_t i = 1; i < h->groups.Size(); ++i) {
        if (random() % 4 == 0) h->groups.At(i).flags ^= kGroupRemoved;
      }
      h->flat.PushBack(&h->groups.At(0));
      for (uint64_t i = 1; i < h->groups.Size(); ++i) h->flat.PushBack(&h->groups.At(i));
      h->flat.PushBack(&h->groups.At(h->groups.Size() - 1));
      ASSERT_EQ(h->BeginGroups(), h->groups.Size());
      for (GroupRecord *g = h->NextGroup(); g != nullptr; g = h->NextGroup()) {
        ASSERT_EQ(g->depth, PlainClimbs::Depth(g)) << "group " << g - h->groups.Begin();
      }
    }
  }
}

TEST_F(HierarchyPasses, CollapseUnderSharingAgreesWithThePlainRecount) {
  // Groups listed by several groups, and long removed chains of first children that many
  // entries lead into: the searches for a kept group meet chains searched before.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const uint32_t chain = round % 3 == 0 ? 1 + random() % 12 : 0;
    const uint32_t n = chain + 3 + random() % 40;
    SharedHierarchy hierarchy(random, n, chain);
    Make(hierarchy.children, std::vector<bool>(n, false));
    CollapseAgreesWithPlain(h, random, [&random] { return random() % 3 != 0; });
  }
}

}  // namespace
