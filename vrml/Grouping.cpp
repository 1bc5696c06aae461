// The grouping passes: the parser's flat links become per-node ranges of children, USE instances
// and fields, and each DEF node takes its DEF name.
#include "foundation/ErrorState.h"
#include "foundation/Sort.h"
#include "vrml/CheckedPush.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

uint32_t LineOf(const TokenRecord *token) { return token != nullptr ? token->Line() : 0; }

}  // namespace

// The loop relies on the sort placing each owner's links next to each other: an owner met again
// after another owner would have its range restarted at the later run, and its earlier fields
// would fall out of it.
bool CSceneConverter::GroupFieldsByNode() {
  Sort<FieldLink, FieldLinkLess>(fieldLinks.Begin(), fieldLinks.End());
  NodeRecord *previous = nullptr;
  for (FieldLink *link = fieldLinks.Begin(); link != fieldLinks.End(); ++link) {
    NodeRecord *owner = link->owner;
    if (owner != previous) {
      // The range starts where this owner's first field is about to be pushed; with 3 entries
      // already in nodeFields, an owner of two links ends with firstField 3 and fieldCount 2.
      owner->firstField = static_cast<uint32_t>(nodeFields.Size());
      owner->fieldCount = 0;
      previous = owner;
    }
    if (!PushChecked(&nodeFields, link->field, LineOf(link->field->nameToken))) return false;
    ++owner->fieldCount;
  }
  return true;
}

bool CSceneConverter::LinkChildren() {
  Sort<NodeLink, NodeLinkLess>(parentLinks.Begin(), parentLinks.End());
  NodeRecord *previous = nullptr;
  for (NodeLink *link = parentLinks.Begin(); link != parentLinks.End(); ++link) {
    NodeRecord *parent = link->first;
    NodeRecord *child = link->second;
    if (parent != previous) {
      parent->firstChild = static_cast<uint32_t>(childList.Size());
      parent->childCount = 0;
      previous = parent;
    }
    // The parent is set before the push, so a child whose push fails already points at its parent
    // when false is returned.
    child->parent = parent;
    if (!PushChecked(&childList, child, LineOf(child->typeToken))) return false;
    ++parent->childCount;
  }
  return true;
}

// Every container's USE range is set before any instance is made, so that an instance copies the
// complete range of its DEF node whichever of the two sorts first.
bool CSceneConverter::InstantiateUses() {
  NodeLink *const first = useLinks.Begin();
  NodeLink *const last = useLinks.End();
  Sort<NodeLink, NodeLinkLess>(first, last);
  // Indices start where the second loop will push, one instance per link in the same sorted order:
  // with 4 instances already stored and three links of one container, its firstUse is 4 and its
  // useCount 3.
  uint32_t index = static_cast<uint32_t>(useInstances.Size());
  NodeRecord *previous = nullptr;
  for (NodeLink *link = first; link != last; ++link, ++index) {
    NodeRecord *container = link->first;
    if (container != previous) {
      container->firstUse = index;
      container->useCount = 0;
      previous = container;
    }
    ++container->useCount;
  }
  for (NodeLink *link = first; link != last; ++link) {
    NodeRecord *defNode = link->second;
    // The copy takes every field of the DEF node, its child and field ranges included, so the
    // instance reads the same entries as its DEF node.
    NodeRecord instance = *defNode;
    instance.flags = defNode->flags | kNodeFlagUseInstance;
    instance.parent = link->first;
    instance.defNode = defNode;
    const uint32_t line = LineOf(defNode->typeToken);
    if (!nodes.PushBack(instance)) return Fail(kMsgNoMemoryForModel, line);
    // The pointer stored is the copy held in nodes, not the local instance, which goes out of
    // scope.
    if (!PushChecked(&useInstances, nodes.Back(), line)) return false;
  }
  return true;
}

bool CSceneConverter::GroupUsesByDefNode() {
  if (useInstances.Size() == 0) return true;
  // Only the entries added here are sorted; those before base keep their order, and firstInstance
  // indexes the whole list, so with base 5 a run that starts at position 7 gets 7.
  const uint32_t base = static_cast<uint32_t>(byDefList.Size());
  for (NodeRecord **instance = useInstances.Begin(); instance != useInstances.End(); ++instance) {
    if (!PushChecked(&byDefList, *instance, LineOf((*instance)->typeToken))) return false;
  }
  NodeRecord **const first = byDefList.Begin() + base;
  NodeRecord **const last = byDefList.End();
  Sort<NodeRecord *, UseSourceLess>(first, last);
  NodeRecord *previous = nullptr;
  for (NodeRecord **entry = first; entry != last; ++entry) {
    NodeRecord *defNode = (*entry)->defNode;
    if (defNode != previous) {
      defNode->firstInstance = static_cast<uint32_t>(entry - byDefList.Begin());
      defNode->instanceCount = 0;
      previous = defNode;
    }
    ++defNode->instanceCount;
  }
  return true;
}

// Runs last, so that the instances keep the name their DEF node had before.
bool CSceneConverter::BindDefNames() {
  for (DefEntry *entry = defTable.Begin(); entry != defTable.End(); ++entry) {
    // An entry whose type token was never bound to a node is skipped, and its name token stays
    // unbound.
    if (!entry->typeToken->IsBound()) continue;
    NodeRecord *node = entry->typeToken->BoundNode();
    TokenRecord *name = entry->nameToken;
    node->SetName(name->Text(), name->Length());
    name->Bind(node);
    node->defNameToken = name;
  }
  return true;
}
