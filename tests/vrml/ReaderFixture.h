// Runs the reader on a text held in memory, as the load would leave it: the bytes in a pool
// buffer of slot 2, followed by one zero byte.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/PoolLayout.h"
#include "vrml/ParseRecords.h"
#include "vrml/ProgressSink.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

/// Keeps every progress call.
class RecordingSink : public ProgressSink {
public:
  void StartProgress(uint32_t total) override { starts.push_back(total); }
  void UpdateProgress(uint32_t phase, uint32_t value) override {
    updates.emplace_back(phase, value);
  }
  std::vector<uint32_t> starts;
  std::vector<std::pair<uint32_t, uint32_t>> updates;
};

/// One importer over the laid-out pool; one per test process.
class ReaderFixture {
public:
  ReaderFixture() {
    PrepareMemoryPool();
    importer = new CSceneConverter();
    importer->progressSink = &sink;
  }
  ~ReaderFixture() { delete importer; }
  ReaderFixture(const ReaderFixture &) = delete;
  ReaderFixture &operator=(const ReaderFixture &) = delete;

  /// Places `text` where the load puts the file and runs the lexer.
  bool Tokenize(std::string_view text) {
    char *buffer = static_cast<char *>(PoolAllocBuffer(2, static_cast<uint32_t>(text.size() + 1)));
    if (buffer == nullptr) return false;
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    importer->text = buffer;
    importer->textLength = static_cast<uint32_t>(text.size());
    importer->inputText = buffer;
    importer->inputLength = importer->textLength;
    return importer->Tokenize();
  }

  /// Runs the lexer and the parser.
  bool Read(std::string_view text) { return Tokenize(text) && importer->Parse(); }

  std::vector<TokenRecord *> Tokens() {
    std::vector<TokenRecord *> out;
    const TokenIterator end = importer->tokens.End();
    for (TokenIterator it = importer->tokens.Begin(); it != end; ++it) out.push_back(*it);
    return out;
  }

  std::vector<uint32_t> Codes() {
    std::vector<uint32_t> out;
    for (TokenRecord *token : Tokens()) out.push_back(token->Code());
    return out;
  }

  std::vector<NodeRecord *> Nodes() {
    std::vector<NodeRecord *> out;
    for (uint32_t i = 0; i < importer->nodes.Size(); ++i) out.push_back(importer->nodes.At(i));
    return out;
  }

  NodeRecord *Root() { return importer->nodes.At(0); }

  /// The children of `node`, as the children list holds them.
  std::vector<NodeRecord *> Children(const NodeRecord *node) {
    return Range(importer->childList, node->firstChild, node->childCount);
  }
  std::vector<NodeRecord *> Uses(const NodeRecord *node) {
    return Range(importer->useInstances, node->firstUse, node->useCount);
  }
  std::vector<NodeRecord *> Instances(const NodeRecord *node) {
    return Range(importer->byDefList, node->firstInstance, node->instanceCount);
  }
  std::vector<FieldRecord *> Fields(const NodeRecord *node) {
    return Range(importer->nodeFields, node->firstField, node->fieldCount);
  }

  /// The first node record made for a token of `code`, not counting USE instances.
  NodeRecord *FirstOfType(uint32_t code) {
    for (NodeRecord *node : Nodes()) {
      if (node->typeToken != nullptr && node->typeToken->Code() == code && !node->IsUseInstance()) {
        return node;
      }
    }
    return nullptr;
  }

  /// The DEF node named `name`.
  NodeRecord *Named(std::string_view name) {
    for (NodeRecord *node : Nodes()) {
      if (node->defNameToken != nullptr && Name(node) == name) return node;
    }
    return nullptr;
  }

  static std::string Name(const NodeRecord *node) {
    return std::string(node->name, node->nameLength);
  }
  static std::string Text(const TokenRecord *token) {
    return std::string(token->Text(), token->Length());
  }

  int32_t Code() const { return GetErrorState()->code; }
  uint32_t Line() const { return GetErrorState()->line; }

  CSceneConverter *importer;
  RecordingSink sink;

private:
  template <class T, uint32_t S>
  static std::vector<T> Range(PoolArray<T, S> &array, uint32_t first, uint32_t count) {
    std::vector<T> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(array.At(first + i));
    return out;
  }
};
