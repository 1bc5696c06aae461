// The group hierarchy: groups made from the shape ext records, named, pruned, collapsed and
// flattened for the writer's HIERARCHY block.

#include "scene/GroupHierarchy.h"

#include <cstdio>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/Sort.h"
#include "scene/BuilderRecords.h"
#include "scene/SceneModel.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"

namespace {

/// More groups than this and nothing is collapsed.
constexpr uint32_t kCollapseGroupLimit = 0x10000;

bool IsLive(const GroupRecord *g) { return (g->flags & kGroupRemoved) == 0; }

GroupRecord *ChildAt(GroupHierarchy *h, const GroupRecord *g, uint32_t i) {
  return h->children.At(static_cast<uint64_t>(g->firstChild) + i);
}

bool HasTriangles(const GroupRecord *g) {
  return g->shape != nullptr && g->shape->tableTriangleCount != 0;
}

/// A parent chain of more ancestors than the bound allows; a chain into a cycle counts as one.
constexpr uint32_t kLongChain = kMaxShapeTreeDepth + 1;
/// `work` of a group being climbed through, or one whose pass is done.
constexpr uint32_t kWorkMarked = UINT32_MAX;
/// The low half of `work` holds 1 + a measured chain length.
constexpr uint32_t kChainMask = 0xFFFF;

void ClearWork(GroupHierarchy *h) {
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 0; i < n; ++i) groups[i].work = 0;
}

void ClearWorkAndDepth(GroupHierarchy *h) {
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 0; i < n; ++i) {
    groups[i].work = 0;
    groups[i].depth = 0;
  }
}

/// Sets `work` of every group to 1 + its number of ancestors along `parent`, at most kLongChain.
/// Each group is climbed through twice at most: once to reach a group already measured (or the
/// end, or a cycle), once to write the lengths on the way.
void MeasureChains(GroupHierarchy *h) {
  ClearWork(h);
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 0; i < n; ++i) {
    if (groups[i].work != 0) continue;
    uint64_t climbed = 0;
    GroupRecord *a = &groups[i];
    while (a != nullptr && a->work == 0) {
      a->work = kWorkMarked;
      a = a->parent;
      ++climbed;
    }
    // The ancestors of the last group climbed: none at the end, a measured group and its own,
    // or without end on a cycle.
    uint64_t above = 0;
    if (a != nullptr) above = a->work == kWorkMarked ? kLongChain : a->work;
    GroupRecord *b = &groups[i];
    for (uint64_t k = climbed; k-- > 0; b = b->parent) {
      const uint64_t length = above + k;
      b->work = 1 + static_cast<uint32_t>(length < kLongChain ? length : kLongChain);
    }
  }
}

uint32_t ChainLength(const GroupRecord *g) { return (g->work & kChainMask) - 1; }

/// Whether a non-root group that `counts` has a parent chain past the bound. Measures the chains.
template <class Counts>
bool AnyLongChain(GroupHierarchy *h, Counts counts) {
  MeasureChains(h);
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 1; i < n; ++i) {
    if (counts(&groups[i]) && ChainLength(&groups[i]) >= kLongChain) return true;
  }
  return false;
}

/// Hands every group that has a parent to `pass` (group, parent) once, after every group whose
/// parent it is: each group waits for the count of its children along `parent`, kept in `work`.
/// Groups on a cycle never come; the groups hanging below them do.
template <class Pass>
void ChildrenBeforeParents(GroupHierarchy *h, Pass pass) {
  ClearWork(h);
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 0; i < n; ++i) {
    if (groups[i].parent != nullptr) ++groups[i].parent->work;
  }
  for (uint64_t i = 0; i < n; ++i) {
    GroupRecord *x = &groups[i];
    while (x->work == 0) {
      x->work = kWorkMarked;
      GroupRecord *p = x->parent;
      if (p == nullptr) break;
      pass(x, p);
      if (--p->work != 0) break;
      x = p;
    }
  }
}

/// Copies at most 63 characters of `source` and terminates `dest`; the two may be the same.
void CopyName(char *dest, const char *source) {
  if (dest == source) return;
  uint32_t n = 0;
  while (n < kGroupNameSize - 1 && source[n] != '\0') {
    dest[n] = source[n];
    ++n;
  }
  dest[n] = '\0';
}

/// `base` followed by "#" and `number`, cut to 63 characters, into `dest`.
void NumberedName(char *dest, const char *base, uint32_t number, char *buffer) {
  snprintf(buffer, kGroupNameSize, "%s#%d", base, static_cast<int>(number));
  CopyName(dest, buffer);
}

/// The bounds of one recursive step: the depth below its first group and its visits overall,
/// a group shared through USE counting once per path.
struct StepBudget {
  uint32_t visits = 0;
  bool Enter(uint32_t depth) { return depth <= kMaxShapeTreeDepth && ++visits <= kMaxGroupVisits; }
};

/// The state of one collapse: its budget and the number of live entries among the root's
/// children. The root check runs at the end of every call, so that count is kept up to date
/// instead of recounted each time, which would make the collapse quadratic in the root's size.
struct CollapseState {
  GroupHierarchy *h;
  GroupRecord *root;
  uint32_t groupCount;
  StepBudget budget;
  bool rootLiveKnown = false;
  uint32_t rootLiveCount = 0;
  GroupRecord *rootLiveOnly = nullptr;  ///< the live entry when the count is 1
  uint32_t keptEpoch = 1;  ///< the kept groups noted with this number are current
};

// Each removed group that a search for a kept group climbed through notes where the search ended
// (`depth` = the kept group's position + 1, or 0 for none) and, in `work`, the search's number
// and the steps from it to the end, so that the next search through it stops there. An entry
// replaced by its kept group, or a group whose search found none losing its children, leaves
// every noted end as it was and only shortens steps; a longer count than the bound is therefore
// checked by a fresh search. Any other change of a chain makes all notes stale.
constexpr uint32_t kKeptStepBits = 13;
constexpr uint32_t kKeptStepMask = (1u << kKeptStepBits) - 1;
constexpr uint32_t kLastKeptEpoch = UINT32_MAX >> kKeptStepBits;
static_assert(kMaxShapeTreeDepth + 1 <= kKeptStepMask, "a search's steps fit their bits");

bool KeptNoted(const CollapseState *s, const GroupRecord *g) {
  return (g->work >> kKeptStepBits) == s->keptEpoch;
}

void ForgetKept(CollapseState *s) {
  if (s->keptEpoch < kLastKeptEpoch) {
    ++s->keptEpoch;
    return;
  }
  ClearWork(s->h);
  s->keptEpoch = 1;
}

void CountRootLive(CollapseState *s) {
  s->rootLiveCount = 0;
  s->rootLiveOnly = nullptr;
  for (uint32_t i = 0; i < s->root->childCount; ++i) {
    GroupRecord *c = ChildAt(s->h, s->root, i);
    if (!IsLive(c)) continue;
    ++s->rootLiveCount;
    s->rootLiveOnly = c;
  }
  s->rootLiveKnown = true;
}

/// Puts the live group `kept` into child entry `entry`, which held a removed group.
void ReplaceEntry(CollapseState *s, uint64_t entry, GroupRecord *kept) {
  s->h->children.At(entry) = kept;
  const uint64_t first = s->root->firstChild;
  if (!s->rootLiveKnown || entry < first || entry >= first + s->root->childCount) return;
  if (++s->rootLiveCount == 1) s->rootLiveOnly = kept;
}

/// A root whose only live child is a group with children and geometry takes that group's
/// children; the group is marked removed.
void CheckRoot(CollapseState *s) {
  if (!s->rootLiveKnown) CountRootLive(s);
  GroupRecord *k = s->rootLiveOnly;
  if (s->rootLiveCount != 1 || k->childCount == 0 || k->geometryCount == 0) return;
  s->root->firstChild = k->firstChild;
  s->root->childCount = k->childCount;
  k->flags |= kGroupRemoved;
  s->rootLiveKnown = false;
  ForgetKept(s);
}

/// FindKeptGroup with its bound: false when the chain of first children is deeper than
/// kMaxShapeTreeDepth.
bool FindKept(GroupHierarchy *h, GroupRecord *group, GroupRecord **kept) {
  GroupRecord *g = group;
  for (uint32_t steps = 0; steps <= kMaxShapeTreeDepth; ++steps) {
    if (g->childCount == 0) {
      *kept = nullptr;
      return true;
    }
    GroupRecord *first = ChildAt(h, g, 0);
    if (IsLive(first)) {
      *kept = first;
      return true;
    }
    g = first;
  }
  return false;
}

/// FindKept through the noted ends: the same group, or false when the chain of first children
/// takes more than kMaxShapeTreeDepth + 1 steps.
bool FindKeptNoted(CollapseState *s, GroupRecord *group, GroupRecord **kept) {
  constexpr uint32_t kSteps = kMaxShapeTreeDepth + 1;
  GroupRecord *groups = s->h->groups.Begin();
  GroupRecord *g = group;
  GroupRecord *end = nullptr;
  uint32_t climbed = 0;  // groups that get a note: those before the end or the noted group
  uint32_t tail = 0;     // steps of the noted group met, 0 when the chain ended here
  bool noted = false;
  for (;;) {
    if (KeptNoted(s, g)) {
      tail = g->work & kKeptStepMask;
      end = g->depth == 0 ? nullptr : &groups[g->depth - 1];
      noted = true;
      break;
    }
    if (climbed == kSteps) return false;
    ++climbed;
    if (g->childCount == 0) break;
    GroupRecord *first = ChildAt(s->h, g, 0);
    if (IsLive(first)) {
      end = first;
      break;
    }
    g = first;
  }
  if (climbed + tail > kSteps) {
    if (!noted) return false;
    // The note may count steps that are gone: search afresh.
    ForgetKept(s);
    return FindKeptNoted(s, group, kept);
  }
  const uint32_t endWord = end == nullptr ? 0 : static_cast<uint32_t>(end - groups) + 1;
  GroupRecord *b = group;
  for (uint32_t k = 0; k < climbed; ++k) {
    b->work = (s->keptEpoch << kKeptStepBits) | (climbed - k + tail);
    b->depth = endWord;
    if (k + 1 < climbed) b = ChildAt(s->h, b, 0);
  }
  *kept = end;
  return true;
}

/// Leaves `c`, a removed group, without children.
void DropChildren(CollapseState *s, GroupRecord *c) {
  // Searches through `c` that found a group would now find none.
  if (c->childCount != 0 && KeptNoted(s, c) && c->depth != 0) ForgetKept(s);
  c->childCount = 0;
  if (c == s->root) s->rootLiveKnown = false;
}

bool CollapseFrom(CollapseState *s, GroupRecord *g, uint32_t depth) {
  if (!s->budget.Enter(depth)) return false;
  if (s->groupCount == 0) return true;
  const uint64_t first = g->firstChild;
  const uint32_t count = s->groupCount > kCollapseGroupLimit ? 0 : g->childCount;
  for (uint32_t i = 0; i < count; ++i) {
    GroupRecord *c = s->h->children.At(first + i);
    if (IsLive(c)) {
      if (!CollapseFrom(s, c, depth + 1)) return false;
      continue;
    }
    if (c->childCount == 0 || c->geometryCount == 0) {
      DropChildren(s, c);
      continue;
    }
    GroupRecord *kept = nullptr;
    if (!FindKeptNoted(s, c, &kept)) return false;
    if (kept == nullptr) {
      DropChildren(s, c);
      continue;
    }
    ReplaceEntry(s, first + i, kept);
    if (!CollapseFrom(s, kept, depth + 1)) return false;
  }
  CheckRoot(s);
  return true;
}

bool NameFrom(GroupHierarchy *h, GroupRecord *g, char *buffer, StepBudget *budget, uint32_t depth) {
  if (!budget->Enter(depth)) return false;
  // The children that open the child table are the root's: they are named after "Object".
  const char *base = (g->childCount > 0 && g->firstChild == 0) || g->name[0] == '\0' ? "Object" : g->name;
  const uint32_t count = g->childCount;
  uint32_t unnamed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    GroupRecord *c = ChildAt(h, g, i);
    if (c->name[0] == '\0') NumberedName(c->name, base, ++unnamed, buffer);
    if (!NameFrom(h, c, buffer, budget, depth + 1)) return false;
  }
  return true;
}

/// Pre-order walk of the live groups below `g`: appends them to `flat`, or only counts them
/// when `count` is not null.
bool FlattenFrom(GroupHierarchy *h, GroupRecord *g, StepBudget *budget, uint32_t depth,
                 uint64_t *count) {
  if (!budget->Enter(depth)) return false;
  const uint32_t childCount = g->childCount;
  for (uint32_t i = 0; i < childCount; ++i) {
    GroupRecord *c = ChildAt(h, g, i);
    if (!IsLive(c)) continue;
    if (count != nullptr) {
      ++*count;
    } else {
      const uint64_t before = h->flat.Size();
      h->flat.PushBack(c);
      if (h->flat.Size() == before) return false;
    }
    if (!FlattenFrom(h, c, budget, depth + 1, count)) return false;
  }
  return true;
}

/// Steps 1 and 2: a name moves down, then up, along single-child links, in group order.
void PassNamesAlongChains(GroupHierarchy *h) {
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 1; i < n; ++i) {
    GroupRecord *g = &groups[i];
    if (g->childCount != 1) continue;
    GroupRecord *c = ChildAt(h, g, 0);
    if (c->name[0] == '\0' && g->name[0] != '\0') CopyName(c->name, g->name);
  }
  for (uint64_t i = 1; i < n; ++i) {
    GroupRecord *g = &groups[i];
    if (g->childCount != 1) continue;
    GroupRecord *c = ChildAt(h, g, 0);
    if (g->name[0] == '\0' && c->name[0] != '\0') CopyName(g->name, c->name);
  }
}

/// Step 3: every child's parent is the last group, in group order, that lists it.
void LinkParents(GroupHierarchy *h) {
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < groups[i].childCount; ++k) ChildAt(h, &groups[i], k)->parent = &groups[i];
  }
  groups[0].flags |= kGroupRoot;
  groups[0].parent = nullptr;
}

/// Step 5: the unnamed children of a named group with several children are numbered after it.
void NumberChildrenOfNamedGroups(GroupHierarchy *h, char *buffer) {
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 1; i < n; ++i) {
    GroupRecord *g = &groups[i];
    if (g->childCount <= 1 || g->name[0] == '\0') continue;
    uint32_t unnamed = 0;
    for (uint32_t k = 0; k < g->childCount; ++k) {
      GroupRecord *c = ChildAt(h, g, k);
      if (c->name[0] == '\0') NumberedName(c->name, g->name, ++unnamed, buffer);
    }
  }
}

/// Steps 7 and 8: neighbours in name order that share the stem before a '#' are duplicates.
bool MarkDuplicateNames(GroupHierarchy *h) {
  GroupRecord *root = &h->groups.Front();
  for (uint32_t i = 0; i < root->childCount; ++i) {
    GroupRecord *c = ChildAt(h, root, i);
    if (!IsLive(c)) continue;
    const uint64_t before = h->sorted.Size();
    h->sorted.PushBack(c);
    if (h->sorted.Size() == before) return false;
  }
  Sort<GroupRecord *, GroupNameLess>(h->sorted.Begin(), h->sorted.End());
  const uint64_t n = h->sorted.Size();
  for (uint64_t i = 0; i + 1 < n; ++i) {
    GroupRecord *a = h->sorted.At(i);
    GroupRecord *b = h->sorted.At(i + 1);
    const char *hash = strchr(a->name, '#');
    if (hash == nullptr || hash == a->name) continue;
    const size_t stem = static_cast<size_t>(hash - a->name);
    if (strncmp(a->name, b->name, stem) != 0) continue;
    a->flags |= kGroupDuplicate;
    b->flags |= kGroupDuplicate;
  }
  return true;
}

/// Steps 9 and 10: the root's plain children lose their number; every other '#' becomes '-'.
void FinishNames(GroupHierarchy *h) {
  GroupRecord *root = &h->groups.Front();
  for (uint32_t i = 0; i < root->childCount; ++i) {
    GroupRecord *c = ChildAt(h, root, i);
    if ((c->flags & (kGroupRemoved | kGroupDuplicate)) != 0) continue;
    char *hash = strchr(c->name, '#');
    if (hash != nullptr) *hash = '\0';
  }
  GroupRecord *groups = h->groups.Begin();
  const uint64_t n = h->groups.Size();
  for (uint64_t i = 1; i < n; ++i) {
    for (char *p = groups[i].name; *p != '\0'; ++p) {
      if (*p == '#') *p = '-';
    }
  }
}

/// Step 11: the root, then its live descendants. `flat` is sized by a counting pass of the same
/// walk, since groups shared through USE appear once per path. False with 28 recorded.
bool FlattenHierarchy(GroupHierarchy *h) {
  GroupRecord *root = &h->groups.Front();
  StepBudget budget;
  uint64_t count = 0;
  if (!FlattenFrom(h, root, &budget, 0, &count)) return Fail(kMsgNoMemoryForModel, 0);
  h->flat.Release();
  if (count + 1 > UINT32_MAX || !h->flat.Reserve(static_cast<uint32_t>(count + 1))) {
    return Fail(kMsgNoMemoryForModel, 0);
  }
  h->flat.PushBack(root);
  if (h->flat.Size() != 1) return Fail(kMsgNoMemoryForModel, 0);
  return FlattenGroups(h, root);
}

/// Ancestors that a walk depth looks at: the parent and at most kMaxShapeTreeDepth above it.
constexpr uint32_t kDepthLooks = kMaxShapeTreeDepth + 1;

/// Steps that the plain climbs of one pass over `entries` groups or walk entries may take
/// before the pass turns to measured chains: a shallow hierarchy climbs a few steps per entry,
/// which costs less than measuring every chain.
uint64_t ClimbBudget(uint64_t entries) { return 4 * entries + 4ull * kDepthLooks; }

/// A group that adds to the depth of those below it: the root, or a live group.
uint32_t AddsDepth(const GroupRecord *a) { return (a->flags & kGroupRoot) != 0 || IsLive(a) ? 1 : 0; }

/// The groups that add depth among `x` and its ancestors, at most kDepthLooks of them looked at.
/// The high half of `work` keeps 1 + the result; the low half holds the measured chain length.
uint32_t DepthFrom(GroupRecord *x) {
  if ((x->work >> 16) != 0) return (x->work >> 16) - 1;
  if (ChainLength(x) + 1 > kDepthLooks) {
    // Cut by the bound: the groups looked at are climbed, once for this group.
    uint32_t adds = 0;
    const GroupRecord *a = x;
    for (uint32_t k = 0; k < kDepthLooks && a != nullptr; ++k, a = a->parent) adds += AddsDepth(a);
    x->work |= (adds + 1) << 16;
    return adds;
  }
  // Within the bound the whole chain counts: sum up to the first group known, then note each
  // one's sum on the way back down. Every ancestor of such a group is within the bound too.
  uint32_t adds = 0;
  uint32_t climbed = 0;
  GroupRecord *a = x;
  while (a != nullptr && (a->work >> 16) == 0) {
    adds += AddsDepth(a);
    a = a->parent;
    ++climbed;
  }
  uint32_t running = adds + (a == nullptr ? 0 : (a->work >> 16) - 1);
  for (GroupRecord *b = x; climbed-- > 0; b = b->parent) {
    b->work |= (running + 1) << 16;
    running -= AddsDepth(b);
  }
  return (x->work >> 16) - 1;
}

/// Sets `depth` of every group in `flat` from position `from` on: the live ancestors (the root
/// counted) among the first kDepthLooks along its parent chain; collapsed ancestors do not count.
void SetWalkDepths(GroupHierarchy *h, uint64_t from) {
  MeasureChains(h);
  const uint64_t n = h->flat.Size();
  for (uint64_t i = from; i < n; ++i) {
    GroupRecord *g = h->flat.At(i);
    g->depth = g->parent == nullptr ? 0 : DepthFrom(g->parent);
  }
  ClearWork(h);
}

/// Appends `value` to `array`; false when it was not stored.
template <class T, uint32_t S>
bool Append(PoolArray<T, S> *array, const T &value) {
  const uint64_t before = array->Size();
  array->PushBack(value);
  return array->Size() != before;
}

}  // namespace

GroupHierarchy::GroupHierarchy() : walkCursor(0), walkEnd(0) {}

GroupHierarchy::~GroupHierarchy() = default;

uint32_t GroupHierarchy::BeginGroups() {
  walkCursor = 0;
  walkEnd = 0;
  depthsMeasured = false;
  if (groups.Size() == 0 || flat.Size() == 0) return 0;
  climbBudget = ClimbBudget(flat.Size() + groups.Size());
  walkCursor = 1;
  walkEnd = static_cast<uint32_t>(flat.Size());
  return walkEnd - 1;
}

GroupRecord *GroupHierarchy::NextGroup() {
  if (walkCursor >= walkEnd) {
    walkCursor = 0;
    walkEnd = 0;
    return nullptr;
  }
  GroupRecord *g = flat.At(walkCursor);
  if (!depthsMeasured && climbBudget <= kDepthLooks) {
    SetWalkDepths(this, walkCursor);
    depthsMeasured = true;
  } else if (!depthsMeasured) {
    uint32_t depth = 0;
    uint32_t steps = 0;
    // Collapsed ancestors do not count; the bound keeps a cyclic parent chain from hanging.
    for (const GroupRecord *a = g->parent; a != nullptr && steps < kDepthLooks;
         a = a->parent, ++steps) {
      const bool isRoot = (a->flags & kGroupRoot) != 0;
      if (!isRoot && !IsLive(a)) continue;
      ++depth;
      if (isRoot) break;
    }
    climbBudget -= steps + 1;
    g->depth = depth;
  }
  if (g->shape != nullptr) g->shape->name = g->name;
  ++walkCursor;
  return g;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a name word's first byte is its lowest");
static_assert(kGroupNameSize % 8 == 0, "names are compared in whole words");

bool GroupNameLess::operator()(const GroupRecord *a, const GroupRecord *b) const {
  // strcmp order, eight bytes at a time: the first byte where the names differ or the first
  // name ends decides. The zero test may also flag bytes past a zero, never one before it.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (uint32_t i = 0; i < kGroupNameSize; i += 8) {
    uint64_t wa = 0;
    uint64_t wb = 0;
    memcpy(&wa, a->name + i, sizeof wa);
    memcpy(&wb, b->name + i, sizeof wb);
    const uint64_t stop = (wa ^ wb) | ((wa - kOnes) & ~wa & kHighs);
    if (stop == 0) continue;
    const uint32_t at = i + static_cast<uint32_t>(__builtin_ctzll(stop)) / 8;
    return static_cast<unsigned char>(a->name[at]) < static_cast<unsigned char>(b->name[at]);
  }
  return false;
}

bool GetShapeExtName(const ShapeExtRecord *ext, char *buffer) {
  buffer[0] = '\0';
  const NodeRecord *node = ext->node;
  if (node != nullptr && node->IsUseInstance()) node = node->defNode;
  if (node == nullptr || node->defNameToken == nullptr) return true;
  const TokenRecord *token = node->defNameToken;
  const char *text = token->Text();
  uint32_t length = token->Length();
  if (token->IsBound()) {
    const NodeRecord *named = token->BoundNode();
    text = named->name;
    length = named->nameLength;
  }
  if (text == nullptr) return true;
  if (length > kGroupNameSize - 1) length = kGroupNameSize - 1;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
  return true;
}

bool InitGroupHierarchy(GroupHierarchy *hierarchy, uint32_t groupCount, uint32_t childEntries) {
  hierarchy->walkCursor = 0;
  hierarchy->walkEnd = 0;
  hierarchy->groups.Release();
  hierarchy->children.Release();
  hierarchy->sorted.Release();
  hierarchy->flat.Release();
  const uint64_t sixteen = 16ull * groupCount;
  const uint64_t wide = sixteen > childEntries ? sixteen : childEntries;
  if (wide > UINT32_MAX || groupCount == UINT32_MAX) return false;
  return hierarchy->groups.Reserve(groupCount + 1) &&
         hierarchy->children.Reserve(static_cast<uint32_t>(wide)) &&
         hierarchy->sorted.Reserve(static_cast<uint32_t>(wide)) &&
         hierarchy->flat.Reserve(static_cast<uint32_t>(sixteen));
}

bool CountGroupGeometry(GroupHierarchy *hierarchy) {
  const uint64_t n = hierarchy->groups.Size();
  if (n == 0) return true;
  GroupRecord *groups = hierarchy->groups.Begin();
  // Climb from each group with triangles while that stays cheap.
  uint64_t budget = ClimbBudget(n);
  uint64_t from = 1;
  for (; from < n && budget > kLongChain; ++from) {
    if (!HasTriangles(&groups[from])) continue;
    uint32_t steps = 0;
    for (GroupRecord *a = groups[from].parent; a != nullptr; a = a->parent) {
      if (++steps > kMaxShapeTreeDepth) return Fail(kMsgNoMemoryForModel, 0);
      ++a->geometryCount;
    }
    budget -= steps;
  }
  if (from == n) return true;
  // The rest from measured chains: every group with triangles has a chain within the bound, so
  // every group that counts it is reached; `depth` holds, until the sum is added, the count
  // from below.
  const auto counts = [groups, from](const GroupRecord *g) {
    return static_cast<uint64_t>(g - groups) >= from && HasTriangles(g);
  };
  if (AnyLongChain(hierarchy, counts)) {
    ClearWork(hierarchy);
    return Fail(kMsgNoMemoryForModel, 0);
  }
  ClearWorkAndDepth(hierarchy);
  ChildrenBeforeParents(hierarchy, [&counts](GroupRecord *g, GroupRecord *parent) {
    parent->depth += g->depth + (counts(g) ? 1 : 0);
  });
  for (uint64_t i = 0; i < n; ++i) groups[i].geometryCount += groups[i].depth;
  ClearWorkAndDepth(hierarchy);
  return true;
}

bool MarkRemovedGroups(GroupHierarchy *hierarchy) {
  const uint64_t n = hierarchy->groups.Size();
  if (n == 0) return true;
  GroupRecord *groups = hierarchy->groups.Begin();
  const auto isLeaf = [groups](const GroupRecord *g) { return g != groups && g->childCount == 0; };
  // Climb from each leaf while that stays cheap; the marks only add up, so the measured pass
  // below may go over every leaf again.
  uint64_t budget = ClimbBudget(n);
  uint64_t i = 1;
  for (; i < n && budget > kLongChain; ++i) {
    GroupRecord *g = &groups[i];
    if (!isLeaf(g)) continue;
    if (!HasTriangles(g)) g->flags |= kGroupRemoved;
    uint32_t steps = 0;
    for (GroupRecord *a = g->parent; a != nullptr; a = a->parent) {
      if (++steps > kMaxShapeTreeDepth) return Fail(kMsgNoMemoryForModel, 0);
      if (a->geometryCount <= 1 || a->childCount <= 1) a->flags |= kGroupRemoved;
    }
    budget -= steps;
  }
  if (i == n) return true;
  if (AnyLongChain(hierarchy, isLeaf)) {
    ClearWork(hierarchy);
    return Fail(kMsgNoMemoryForModel, 0);
  }
  for (uint64_t k = 1; k < n; ++k) {
    if (isLeaf(&groups[k]) && !HasTriangles(&groups[k])) groups[k].flags |= kGroupRemoved;
  }
  // `depth` marks, for a moment, the groups with a leaf below them along `parent`: the ones that a
  // leaf's climb would judge.
  ClearWorkAndDepth(hierarchy);
  ChildrenBeforeParents(hierarchy, [&isLeaf](GroupRecord *g, GroupRecord *parent) {
    if (g->depth != 0 || isLeaf(g)) parent->depth = 1;
  });
  for (uint64_t k = 0; k < n; ++k) {
    GroupRecord *a = &groups[k];
    if (a->depth != 0 && (a->geometryCount <= 1 || a->childCount <= 1)) a->flags |= kGroupRemoved;
  }
  ClearWorkAndDepth(hierarchy);
  return true;
}

bool CollapseGroups(GroupHierarchy *hierarchy, GroupRecord *group) {
  CollapseState state;
  state.h = hierarchy;
  state.groupCount = static_cast<uint32_t>(hierarchy->groups.Size());
  if (state.groupCount == 0) return true;
  state.root = &hierarchy->groups.Front();
  // `work` is 0 between passes, so no group holds a note yet.
  const bool collapsed = CollapseFrom(&state, group, 0);
  ClearWorkAndDepth(hierarchy);
  if (!collapsed) return Fail(kMsgNoMemoryForModel, 0);
  return true;
}

bool NameGroups(GroupHierarchy *hierarchy, GroupRecord *group, char *buffer) {
  if (hierarchy->groups.Size() == 0) return true;
  StepBudget budget;
  if (!NameFrom(hierarchy, group, buffer, &budget, 0)) return Fail(kMsgNoMemoryForModel, 0);
  return true;
}

bool FlattenGroups(GroupHierarchy *hierarchy, GroupRecord *group) {
  StepBudget budget;
  if (!FlattenFrom(hierarchy, group, &budget, 0, nullptr)) return Fail(kMsgNoMemoryForModel, 0);
  return true;
}

GroupRecord *FindKeptGroup(GroupHierarchy *hierarchy, GroupRecord *group) {
  GroupRecord *kept = nullptr;
  return FindKept(hierarchy, group, &kept) ? kept : nullptr;
}

bool BuildGroupHierarchy(GroupHierarchy *hierarchy) {
  if (hierarchy->groups.Size() == 0) return true;
  char buffer[kGroupNameSize];
  PassNamesAlongChains(hierarchy);
  LinkParents(hierarchy);
  GroupRecord *root = &hierarchy->groups.Front();
  if (!CountGroupGeometry(hierarchy) || !MarkRemovedGroups(hierarchy) ||
      !CollapseGroups(hierarchy, root)) {
    return false;
  }
  NumberChildrenOfNamedGroups(hierarchy, buffer);
  if (!NameGroups(hierarchy, root, buffer)) return false;
  if (!MarkDuplicateNames(hierarchy)) return Fail(kMsgNoMemoryForModel, 0);
  FinishNames(hierarchy);
  return FlattenHierarchy(hierarchy);
}

bool CSceneConverter::BuildGroups() {
  GroupHierarchy *h = &GetSceneModel()->hierarchy;
  const uint64_t n = shapeExts.Size();
  if (!InitGroupHierarchy(h, static_cast<uint32_t>(n), static_cast<uint32_t>(shapeChildren.Size()))) {
    return Fail(kMsgNoMemoryForModel, 0);
  }
  if (GetSceneModel()->shapes.Size() == 0) return true;
  ShapeExtRecord *exts = shapeExts.Begin();
  for (uint64_t i = 0; i < n; ++i) {
    GroupRecord g{};
    g.flags = kGroupCreated;
    g.shape = exts[i].shape;
    g.firstChild = exts[i].firstChild;
    g.childCount = exts[i].childCount;
    GetShapeExtName(&exts[i], g.name);
    if (!Append(&h->groups, g)) return Fail(kMsgNoMemoryForModel, 0);
  }
  // The child table mirrors the shape ext child list entry by entry, so each group's range
  // addresses its own children.
  GroupRecord *groups = h->groups.Begin();
  const uint64_t entries = shapeChildren.Size();
  for (uint64_t j = 0; j < entries; ++j) {
    const ShapeExtRecord *child = shapeChildren.At(j);
    if (child < exts || child >= exts + n) return Fail(kMsgNoMemoryForModel, 0);
    if (!Append(&h->children, &groups[child - exts])) return Fail(kMsgNoMemoryForModel, 0);
  }
  return BuildGroupHierarchy(h);
}
