// The named, pruned tree of grouping nodes that the writer lists in its HIERARCHY block: one
// group per shape ext record, named after the node's DEF name, with the groups that lead to no
// geometry removed, single-child chains collapsed and the rest flattened depth first.
#pragma once

#include <cstdint>

#include "foundation/PoolArray.h"

struct ShapeRecord;
struct ShapeExtRecord;

/// Group flags.
constexpr uint32_t kGroupRoot = 0x1;       ///< the root group
constexpr uint32_t kGroupRemoved = 0x2;    ///< pruned or collapsed: not in the walk
constexpr uint32_t kGroupDuplicate = 0x4;  ///< its name has a neighbour of the same stem among the root's children
constexpr uint32_t kGroupCreated = 0x8;    ///< the flags of a new group; carries nothing else

/// Room of a group name, terminator included: names hold at most 63 characters.
constexpr uint32_t kGroupNameSize = 64;

/// Deepest nesting of grouping nodes that the shape walk and the hierarchy's recursive steps
/// follow; deeper trees (and cycles) end the import with code 28.
constexpr uint32_t kMaxShapeTreeDepth = 4096;

/// Most groups that one recursive step of the hierarchy visits, counting a group shared through
/// USE once per path; more ends the import with code 28 instead of running without bound.
constexpr uint32_t kMaxGroupVisits = 1u << 24;

/// One grouping node of the hierarchy.
struct GroupRecord {
  uint32_t flags;          ///< kGroupRoot, kGroupRemoved, kGroupDuplicate, kGroupCreated
  uint32_t work;           ///< work space of one pass (in the room before `parent`); 0 between passes
  GroupRecord *parent;     ///< the group whose child it is; null for the root
  ShapeRecord *shape;      ///< the shape of its shape ext record's face set, or null
  uint32_t firstChild;     ///< position in `children` of its first child
  uint32_t childCount;     ///< number of its children
  uint32_t geometryCount;  ///< number of its descendants whose shape has triangles
  uint32_t depth;          ///< live ancestors, the root included; set by NextGroup
  char name[kGroupNameSize];  ///< terminated, at most 63 characters
};

static_assert(sizeof(GroupRecord) == 104, "the work word fills the room before the pointers");

/// The group tree of the scene model. Its arrays are bound to pool slots 47 to 50 when the model
/// is constructed; `InitGroupHierarchy` reserves them per import.
class GroupHierarchy {
public:
  GroupHierarchy();
  /// Tears the arrays down in the order flat, sorted, children, groups.
  ~GroupHierarchy();

  GroupHierarchy(const GroupHierarchy &) = delete;
  GroupHierarchy &operator=(const GroupHierarchy &) = delete;

  /// Starts the walk over the flattened groups. Returns the number of groups that NextGroup will
  /// give (the root is not among them); 0 for an empty hierarchy.
  uint32_t BeginGroups();

  /// The next group of the walk with its `depth` set: its live ancestors (the root counted) among
  /// the first 4,097 along its parent chain. Hands the group's name to its shape (the shape's
  /// `name`) first; null at the end, which also resets the walk. A walk climbs the chains while
  /// that costs a few steps per entry, then measures every chain once for the rest, so that it
  /// costs the groups and entries, not the depth, times the entries.
  GroupRecord *NextGroup();

  uint32_t walkCursor;  ///< position in `flat` of the next group NextGroup returns
  uint32_t walkEnd;     ///< position in `flat` where the walk ends
  uint64_t climbBudget = 0;  ///< steps that the walk may still climb chains
  bool depthsMeasured = false;  ///< the rest of the walk has its depths set already
  PoolArray<GroupRecord, 47> groups;      ///< one per shape ext record, same order; the root first
  PoolArray<GroupRecord *, 48> children;  ///< each group's children, one group after another
  PoolArray<GroupRecord *, 49> sorted;    ///< the root's live children, sorted by name
  PoolArray<GroupRecord *, 50> flat;      ///< the root, then every live group reachable, pre-order
};

/// Orders groups by their names, byte by byte as unsigned numbers (strcmp order).
struct GroupNameLess {
  bool operator()(const GroupRecord *a, const GroupRecord *b) const;
};

/// Writes the group name of `ext` into `buffer` (kGroupNameSize bytes): the DEF name of its node
/// (of the DEF node for a USE instance), cut to 63 characters, or an empty text. Always true.
bool GetShapeExtName(const ShapeExtRecord *ext, char *buffer);

/// Empties the hierarchy and reserves its arrays: `groups` for groupCount + 1 records, `children`
/// and `sorted` for the larger of 16 x groupCount and `childEntries` (the size of the shape ext
/// child list, which USE can make larger than the number of groups), and `flat` for 16 x
/// groupCount (BuildGroupHierarchy reserves it again at the size its walk needs). False when a
/// reservation fails; records nothing.
bool InitGroupHierarchy(GroupHierarchy *hierarchy, uint32_t groupCount, uint32_t childEntries);

/// Names, prunes, collapses, de-duplicates and flattens the groups of a filled hierarchy.
/// Returns false with code 28 (line 0) recorded when the tree is deeper than kMaxShapeTreeDepth
/// or cyclic, when a step would visit more than kMaxGroupVisits groups, or when `flat` cannot
/// hold the walk.
bool BuildGroupHierarchy(GroupHierarchy *hierarchy);

/// Adds each non-root group whose shape has triangles to the geometry count of every ancestor.
/// False with code 28 recorded when such a group's parent chain is longer than
/// kMaxShapeTreeDepth (a cycle). Linear in the groups: past a few climbing steps per group, the
/// counts are summed from each group's children along `parent`.
bool CountGroupGeometry(GroupHierarchy *hierarchy);

/// Marks leaves without triangles removed, and every ancestor of a leaf that has at most one child
/// or at most one geometry-bearing descendant. False with code 28 recorded when a leaf's parent
/// chain is longer than kMaxShapeTreeDepth. Linear in the groups, as CountGroupGeometry.
bool MarkRemovedGroups(GroupHierarchy *hierarchy);

/// Collapses removed groups below `group` into their first kept descendant along first children,
/// and unwraps a root whose one live child has children. False with code 28 recorded when the
/// recursion passes kMaxShapeTreeDepth or kMaxGroupVisits, or a chain of first children is
/// longer than FindKeptGroup follows. A removed group that one search passes is not searched
/// through again while its chain stays as it was.
bool CollapseGroups(GroupHierarchy *hierarchy, GroupRecord *group);

/// Names the unnamed children below `group` "%s#%d" after their parent (or "Object"), cut to 63
/// characters; `buffer` holds kGroupNameSize bytes of work space. False with code 28 recorded when
/// the recursion passes kMaxShapeTreeDepth or kMaxGroupVisits.
bool NameGroups(GroupHierarchy *hierarchy, GroupRecord *group, char *buffer);

/// Appends every live group below `group` to `flat`, pre-order. False with code 28 recorded when
/// the recursion passes its bounds or `flat` cannot take an entry.
bool FlattenGroups(GroupHierarchy *hierarchy, GroupRecord *group);

/// The first live group along the chain of first children below `group`; null when the chain ends
/// (or passes kMaxShapeTreeDepth) without one.
GroupRecord *FindKeptGroup(GroupHierarchy *hierarchy, GroupRecord *group);
