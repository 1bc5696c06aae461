// The lexer and the parser on arbitrary bytes (followed by a zero byte, as the load leaves them).
// Every input ends in success, or in failure with one of the reader's codes; a success leaves a
// node graph that is a finite tree with ranges inside their lists. Built without libFuzzer, the
// program replays the files of the directories it is given, each whole and in every prefix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz/FuzzReplay.h"
#include "tests/vrml/ReaderFixture.h"

namespace {

ReaderFixture &Reader() {
  static ReaderFixture *reader = new ReaderFixture();
  return *reader;
}

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "reader_fuzz: %s\n", what);
  abort();
}

bool IsReaderCode(int32_t code) {
  return code == kMsgNoMemoryForModel || code == kMsgStringParsing ||
         (code >= kMsgExternProtoNotSupported && code <= kMsgFieldBeforeNode) ||
         code == kMsgBraceCountMismatch;
}

// The buffers of the previous input are given back, so that a long run does not pile them up.
void FreeTextBuffers() {
  if (PoolQuery(1, nullptr, nullptr, nullptr) != nullptr) PoolRelease(1);
  if (PoolQuery(2, nullptr, nullptr, nullptr) != nullptr) PoolFreeFileBuffer();
}

void CheckRanges(ReaderFixture &reader) {
  CSceneConverter &importer = *reader.importer;
  for (NodeRecord *node : reader.Nodes()) {
    Check(uint64_t(node->firstChild) + node->childCount <= importer.childList.Size(),
          "child range");
    Check(uint64_t(node->firstUse) + node->useCount <= importer.useInstances.Size(), "USE range");
    Check(uint64_t(node->firstInstance) + node->instanceCount <= importer.byDefList.Size(),
          "instance range");
    Check(uint64_t(node->firstField) + node->fieldCount <= importer.nodeFields.Size(),
          "field range");
    for (NodeRecord *child : reader.Children(node)) {
      Check(child->parent == node || node->IsUseInstance(), "parent");
    }
  }
  Check(importer.openBraces.Size() == 0, "open braces left");
}

// Walks children and USE instances with three colours: reaching a node that is still on the walk
// means a cycle, which every later walk would follow forever.
void CheckFiniteTree(ReaderFixture &reader) {
  std::unordered_map<NodeRecord *, int> colour;
  std::vector<std::pair<NodeRecord *, size_t>> stack;
  auto edges = [&](NodeRecord *node) {
    std::vector<NodeRecord *> out = reader.Children(node);
    for (NodeRecord *use : reader.Uses(node)) out.push_back(use);
    return out;
  };
  stack.emplace_back(reader.Root(), 0);
  colour[reader.Root()] = 1;
  while (!stack.empty()) {
    auto &[node, next] = stack.back();
    const std::vector<NodeRecord *> out = edges(node);
    if (next == out.size()) {
      colour[node] = 2;
      stack.pop_back();
      continue;
    }
    NodeRecord *target = out[next++];
    Check(colour[target] != 1, "cycle in the node graph");
    if (colour[target] == 0) {
      colour[target] = 1;
      stack.emplace_back(target, 0);
    }
  }
}

void RunOne(std::string_view input) {
  FreeTextBuffers();
  GetErrorState()->SetError(kMsgNoError, 0);
  ReaderFixture &reader = Reader();
  if (!reader.Read(input)) {
    Check(IsReaderCode(reader.Code()), "failure without a reader code");
    return;
  }
  Check(reader.Code() == kMsgNoError, "success with a code");
  CheckRanges(reader);
  CheckFiniteTree(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RunOne(std::string_view(reinterpret_cast<const char *>(data), size));
  return 0;
}

#ifdef VEK_FUZZ_REPLAY
int main(int argc, char **argv) {
  return ReplayCorpora(argc, argv, LLVMFuzzerTestOneInput, ReplayPlan{"reader_fuzz", 0, nullptr, nullptr});
}
#endif
