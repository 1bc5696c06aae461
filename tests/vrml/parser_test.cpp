#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/vrml/ReaderFixture.h"

namespace {

struct ErrorCase {
  const char *text;
  int32_t code;
  uint32_t line;
};

const ErrorCase kErrorCases[] = {
    {"\n{", kMsgOpenBraceBeforeNode, 2},
    {"Foo { }", kMsgOpenBraceBeforeNode, 1},
    {"\n\n}", kMsgCloseBraceBeforeNode, 3},
    {"Group { }\n}", kMsgCloseBraceBeforeOpenBrace, 2},
    {"Group {", kMsgBraceCountMismatch, 0},
    {"Shape { }\n{", kMsgNodeDefinedEarlier, 2},
    {"Group { } Foo { }", kMsgNodeDefinedEarlier, 1},
    // A second brace on a node still open would make it its own child.
    {"Group {\n{ } }", kMsgNodeDefinedEarlier, 2},
    {"Group { Unknown\n{ } }", kMsgNodeDefinedEarlier, 2},
    {"Shape { }\nDEF", kMsgUnexpectedEndOfFile, 2},
    {"DEF\n5 Group { }", kMsgNoNameAfterDef, 2},
    {"DEF A\nchildren", kMsgNoNodeAfterDef, 2},
    {"DEF A", kMsgNoNodeAfterDef, 0},
    {"USE\nA\nDEF A Group { }", kMsgUseBeforeDef, 2},
    {"DEF A Group { }\nUSE B", kMsgUseNameNotFound, 2},
    {"DEF Shape Shape { }\nUSE Shape", kMsgNoNameAfterUse, 2},
    {"Group { }\nUSE", kMsgNoNameAfterUse, 0},
    {"Group { }\nUSE 5\n", kMsgNoNameAfterUse, 2},
    {"{ }\nEXTERNPROTO A [ ] \"a.wrl\"\nEXTERNPROTO", kMsgExternProtoNotSupported, 2},
    {"PROTO", kMsgWrongProtoInterface, 0},
    {"PROTO Foo [\n field SFFloat a 1", kMsgWrongProtoInterface, 0},
    {"PROTO Foo [ ] {\n Group { }", kMsgWrongProtoBody, 0},
    {"Group { }\ndiffuseColor 1 0 0", kMsgFieldBeforeNode, 2},
    // A USE inside its own DEF node, or inside an ancestor that is still open, would make the
    // tree a cycle.
    {"DEF A Group { children [\nUSE A ] }", kMsgUseBeforeDef, 2},
    {"DEF A Group { children [ Group { children [\n\nUSE A ] } ] }", kMsgUseBeforeDef, 3},
    // The DEF inside a PROTO declaration has no node.
    {"PROTO P [ ] { DEF W Shape { } }\nUSE W", kMsgUseBeforeDef, 2},
    {"Shape { url \"abc }", kMsgStringParsing, 1},
    // The newline inside "-\n 5" counts for the lines after it.
    {"DEF X Group { }\nCylinder { radius -\n 5 }\n\n\n\nUSE Y", kMsgUseNameNotFound, 7},
    // An identifier before the declaration of its PROTO is no instance.
    {"Wheel { }\nPROTO Wheel [ ] { }", kMsgOpenBraceBeforeNode, 1},
};

TEST(Parser, ErrorsCarryTheirCodeAndLine) {
  for (const ErrorCase &c : kErrorCases) {
    SCOPED_TRACE(c.text);
    ReaderFixture reader;
    EXPECT_FALSE(reader.Read(c.text));
    EXPECT_EQ(reader.Code(), c.code);
    EXPECT_EQ(reader.Line(), c.line);
  }
}

TEST(Parser, CommentsOnlyGiveTheRootAlone) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read("# one\n# two\n"));
  ASSERT_EQ(reader.Nodes().size(), 1u);
  const NodeRecord *root = reader.Root();
  EXPECT_EQ(root->typeToken, nullptr);
  EXPECT_EQ(root->childCount + root->useCount + root->fieldCount + root->instanceCount, 0u);
  EXPECT_EQ(reader.importer->protoCount, 0u);
}

TEST(Parser, NodesLinkToTheirParentsAndBraces) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read("Shape { }\nGroup { children [ Box Transform { } ] }"));
  NodeRecord *shape = reader.FirstOfType(kNodeShape);
  NodeRecord *group = reader.FirstOfType(kNodeGroup);
  NodeRecord *box = reader.FirstOfType(kNodeBox);
  NodeRecord *transform = reader.FirstOfType(kNodeTransform);
  EXPECT_TRUE(shape->IsTopLevel());
  EXPECT_EQ(shape->parent, reader.Root());
  ASSERT_NE(shape->openBrace, nullptr);
  EXPECT_EQ(shape->openBrace->Code(), kTokOpenBrace);
  EXPECT_EQ(shape->closeBrace->Code(), kTokCloseBrace);
  EXPECT_EQ(reader.Children(reader.Root()), (std::vector<NodeRecord *>{shape, group}));
  EXPECT_EQ(reader.Children(group), std::vector<NodeRecord *>{transform});
  EXPECT_FALSE(transform->IsTopLevel());
  // A node never opened has no braces, no parent and empty ranges.
  EXPECT_EQ(box->openBrace, nullptr);
  EXPECT_EQ(box->parent, nullptr);
  EXPECT_EQ(box->childCount + box->fieldCount, 0u);
  // Node type tokens are bound to their records.
  EXPECT_TRUE(shape->typeToken->IsBound());
  EXPECT_EQ(shape->typeToken->BoundNode(), shape);
}

struct FieldCase {
  const char *text;
  uint32_t field;
  uint32_t count;     // value count of the field record; ~0u when no record is made
  float first, last;  // first and last value, when numbers
};

constexpr uint32_t kNoRecord = ~0u;

const FieldCase kFieldCases[] = {
    {"Material { diffuseColor 1 0 0 # red\n }", kFieldDiffuseColor, 3, 1, 0},
    {"IndexedFaceSet { coordIndex [ 0 1 2 -1 # tri\n 3 4 5 -1 ] }", kFieldCoordIndex, 9, 0, -1},
    {"Coordinate { point [ 1 2 3, 4 5 6 ] }", kFieldPoint, 6, 1, 6},
    {"Material { shininess 0.5 transparency 0 }", kFieldShininess, 1, 0.5f, 0.5f},
    {"Material { diffuseColor 1 0 0 [ 2 ] }", kFieldDiffuseColor, 5, 1, 2},
    {"Shape { texture NULL 5 }", kFieldTexture, 1, 5, 5},
    {"Shape { texture NULL Box 5 }", kFieldTexture, kNoRecord, 0, 0},
    {"Script { field SFColor color 1 0 0 }", kFieldColor, 3, 1, 0},
    {"Shape { appearance Appearance { } }", kFieldAppearance, kNoRecord, 0, 0},
    {"DEF A Appearance { } Shape { appearance USE A }", kFieldAppearance, kNoRecord, 0, 0},
    {"Group { children [ ] }", kFieldChildren, kNoRecord, 0, 0},
};

TEST(Parser, FieldValueRuns) {
  for (const FieldCase &c : kFieldCases) {
    SCOPED_TRACE(c.text);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Read(c.text));
    std::vector<FieldRecord *> matches;
    for (uint32_t i = 0; i < reader.importer->fields.Size(); ++i) {
      FieldRecord *field = reader.importer->fields.At(i);
      if (field->nameToken->Code() == c.field) matches.push_back(field);
    }
    if (c.count == kNoRecord) {
      EXPECT_TRUE(matches.empty());
      continue;
    }
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]->valueCount, c.count);
    EXPECT_FLOAT_EQ(matches[0]->firstValue->Number(), c.first);
    EXPECT_FLOAT_EQ(matches[0]->lastValue->Number(), c.last);
    EXPECT_EQ(matches[0]->owner->fieldCount, reader.importer->fields.Size());
  }
}

// The field scan walked token by token from each field name, as the records must come out.
struct PlainField {
  size_t name;
  uint32_t count;
  uint32_t first, last;  // token indices; UINT32_MAX without a value
  bool operator==(const PlainField &) const = default;
};

std::vector<PlainField> ScanFieldsPlainly(const std::vector<TokenRecord *> &tokens) {
  std::vector<PlainField> out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const uint32_t code = tokens[i]->Code();
    if (TokenClass(code) != kClassFieldName || code == kFieldChildren) continue;
    PlainField field = {i, 0, UINT32_MAX, UINT32_MAX};
    bool seen = false, inBrackets = false, ended = false, node = false;
    for (size_t k = i + 1; k < tokens.size() && !ended && !node; ++k) {
      const uint32_t c = tokens[k]->Code();
      if (c == kTokFalse || c == kTokTrue || c == kTokNumber || c == kTokString) {
        if (!seen) field.first = static_cast<uint32_t>(k);
        seen = true;
        field.last = static_cast<uint32_t>(k);
        ++field.count;
      } else if (c == kTokOpenBracket) {
        if (seen) ++field.count;
        inBrackets = inBrackets || !seen;
      } else if (c == kTokCloseBrace || c == kTokCloseBracket) {
        ended = true;
      } else if (c == kStmtUse || IsNodeTypeCode(c)) {
        node = true;
      } else if (seen) {
        if (inBrackets) ++field.count;
        ended = !inBrackets;
      }
    }
    if (!node) out.push_back(field);
  }
  return out;
}

// The field records the parser made, in the terms of the plain scan.
std::vector<PlainField> MadeFields(ReaderFixture &reader, const std::vector<TokenRecord *> &tokens) {
  std::map<const TokenRecord *, size_t> indexOf;
  for (size_t i = 0; i < tokens.size(); ++i) indexOf[tokens[i]] = i;
  std::vector<PlainField> made;
  for (uint32_t i = 0; i < reader.importer->fields.Size(); ++i) {
    const FieldRecord *field = reader.importer->fields.At(i);
    made.push_back({indexOf[field->nameToken], field->valueCount, field->firstValue.index,
                    field->lastValue.index});
  }
  return made;
}

// Field names that share the tokens before a first value, or one run of values, each get the
// count and positions of their own scan.
TEST(Parser, FieldRunsMatchAPlainScan) {
  const char *const kWords[] = {"diffuseColor", "point", "color", "[",    "]",     "1",
                                "-2.5",         "TRUE",  "\"s\"", "Box", "USE A", "a.b",
                                "NULL",         "# c\n", "Shape { }"};
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::string text = "DEF A Group { }\nGroup {\n";
    const int words = static_cast<int>(random() % 40);
    for (int w = 0; w < words; ++w) {
      text += kWords[random() % std::size(kWords)];
      text += ' ';
    }
    text += "\n}\n";
    SCOPED_TRACE(text);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Read(text));
    const std::vector<TokenRecord *> tokens = reader.Tokens();
    EXPECT_EQ(MadeFields(reader, tokens), ScanFieldsPlainly(tokens));
  }
}

// Every node type token made a record, and the node pass reported at every hundredth token, as a
// walk over every token would.
void ExpectEveryNodeAndTheWalksProgress(ReaderFixture &reader,
                                        const std::vector<TokenRecord *> &tokens) {
  size_t nodeTypes = 0;
  for (const TokenRecord *token : tokens) nodeTypes += IsNodeTypeCode(token->Code()) ? 1 : 0;
  EXPECT_EQ(reader.importer->nodes.Size(), nodeTypes + 1);
  // Phase 2: half the total after the DEF table, the node pass, then the total.
  const uint32_t total = std::max<uint32_t>(static_cast<uint32_t>(tokens.size() * 4 / 100), 1);
  std::vector<uint32_t> expected = {total / 2};
  for (size_t i = 0; i < tokens.size(); i += 100) {
    expected.push_back(3 * static_cast<uint32_t>(i / 100));
  }
  expected.push_back(total);
  std::vector<uint32_t> reported;
  for (const auto &[phase, value] : reader.sink.updates) {
    if (phase == 2) reported.push_back(value);
  }
  EXPECT_EQ(reported, expected);
}

// Long value runs, with now and then a token inside the brackets that the node pass acts on, some
// across the token list's blocks (4095 records each): the field records are those of the plain
// scan, and the node pass reports at every hundredth token as a walk over every token would.
TEST(Parser, LongValueRunsKeepRecordsAndProgress) {
  const char *const kInside[] = {"color", "Shape { }", "# c\n", "a.b", "TRUE", "[", "NULL"};
  std::mt19937 random(3);
  for (int round = 0; round < 60; ++round) {
    std::string text = "Group {\nCoordinate { point [\n";
    const int values = static_cast<int>(random() % (round % 3 == 0 ? 9000 : 2000));
    for (int v = 0; v < values; ++v) {
      text += random() % 50 == 0 ? kInside[random() % std::size(kInside)] : "1.5";
      text += random() % 8 == 0 ? "\n" : " ";
    }
    text += round % 2 == 0 ? "] }\n" : "] diffuseColor 1 2 3 }\n";
    text += "}\n";
    SCOPED_TRACE(text.substr(0, 200));
    ReaderFixture reader;
    ASSERT_TRUE(reader.Read(text));
    const std::vector<TokenRecord *> tokens = reader.Tokens();
    EXPECT_EQ(MadeFields(reader, tokens), ScanFieldsPlainly(tokens));
    ExpectEveryNodeAndTheWalksProgress(reader, tokens);
  }
}

// Runs that fill whole blocks of the token list with numbers, and others whose last non-number
// token stands just before or after a block's end: the records are those of the plain scan, the
// node pass makes every node and reports as a walk over every token, and every kept text after
// the numbers lies in the packed buffer and is its own input text.
TEST(Parser, ValueRunsOverBlocksOfNumbersOnly) {
  struct RunCase {
    const char *lead;   // before the numbers
    int before;         // numbers before `middle`
    const char *middle;
    int after;          // numbers after it
    const char *tail;
  };
  const RunCase kCases[] = {
      {"point [", 9000, "", 0, "]"},
      {"point [", 5000, "# c\n", 5000, "] \"s\" a.b"},
      {"point [", 4093, "a.b", 4100, "]"},
      {"point [", 4094, "a.b", 4100, "]"},
      {"point [", 4095, "\"str\"", 9000, "] url \"x\""},
      {"diffuseColor", 8190, "a.b", 3, "scale 1 2 3"},
      {"diffuseColor", 4094, "[", 4000, "]"},
      // The run's last value is the last slot of a block of numbers; "]" begins the next block.
      {"point [", 4089, "", 0, "]"},
      {"diffuseColor", 4089, "", 0, "scale 1 2 3"},
      // An unknown field's numbers make no record; the node pass walks over them.
      {"sampleValues [", 9000, "Shape { }", 10, "]"},
      {"sampleValues [", 4088, "Shape { }", 4100, "] Group { }"},
      {"sampleValues", 4089, "Box", 0, ""},
  };
  for (const RunCase &c : kCases) {
    std::string text = std::string("Group {\nCoordinate { ") + c.lead + "\n";
    for (int v = 0; v < c.before; ++v) text += v % 7 == 0 ? "1\n" : "-2.5 ";
    text += std::string(c.middle) + "\n";
    for (int v = 0; v < c.after; ++v) text += "3 ";
    text += std::string(c.tail) + " }\n}\n";
    SCOPED_TRACE(std::string(c.lead) + " " + std::to_string(c.before) + " " + c.middle);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Read(text));
    const std::vector<TokenRecord *> tokens = reader.Tokens();
    EXPECT_EQ(MadeFields(reader, tokens), ScanFieldsPlainly(tokens));
    ExpectEveryNodeAndTheWalksProgress(reader, tokens);
    const char *const packed = reader.importer->text;
    for (const TokenRecord *token : tokens) {
      if (!IsKeptTextCode(token->Code())) continue;
      EXPECT_TRUE(token->Text() >= packed && token->Text() < packed + reader.importer->textLength);
      EXPECT_EQ(std::string(token->Text(), token->Length()),
                text.substr(token->Offset(), token->Length()));
    }
  }
}

TEST(Parser, FieldWithoutValueHasEmptyPositions) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read("Material { diffuseColor }"));
  ASSERT_EQ(reader.importer->fields.Size(), 1u);
  const FieldRecord *field = reader.importer->fields.At(0);
  EXPECT_EQ(field->valueCount, 0u);
  EXPECT_EQ(field->firstValue.index, UINT32_MAX);
  EXPECT_EQ(field->lastValue.index, UINT32_MAX);
  EXPECT_EQ(field->owner, reader.FirstOfType(kNodeMaterial));
}

// The DEF each USE takes: the last one of its name before it in the file, on earlier lines or on
// the USE's own line.
TEST(Parser, UseTakesTheLastDefBeforeIt) {
  const std::string text =
      "\n\n\n\nDEF A Group { }\n"                     // line 5
      "\n\n\n\nGroup { children USE A }\n"            // line 10
      "\n\n\n\n\n\n\n\n\nDEF A Shape { }\n"           // line 20
      "\n\n\n\n\n\n\n\n\nGroup { children USE A }\n"  // line 30
      "DEF A Box { } DEF A Cone { } Group { children USE A } DEF A Sphere { }\n";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read(text));
  std::vector<uint32_t> chosen;
  for (NodeRecord *node : reader.Nodes()) {
    if (node->IsUseInstance()) chosen.push_back(node->defNode->typeToken->Code());
  }
  // Instances stand in the order of their links: by container address.
  EXPECT_EQ(chosen, (std::vector<uint32_t>{kNodeGroup, kNodeShape, kNodeCone}));
}

// Exporters write "USE o2," in node lists; the comma is no part of the name.
TEST(Parser, CommaAfterAUseNameIsASeparator) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read("Group { children [ DEF o2 Group { children Shape { } }, USE o2,"
                          "USE o2, Group { } ] }"));
  NodeRecord *o2 = reader.Named("o2");
  ASSERT_NE(o2, nullptr);
  EXPECT_EQ(reader.Instances(o2).size(), 2u);
  EXPECT_EQ(ReaderFixture::Name(o2), "o2");
}

TEST(Parser, ProtoDeclarationsAreSkipped) {
  const char *text =
      "PROTO Wheel [ field SFFloat radius 1 ] {\n"
      "  DEF W Shape { geometry Sphere { radius 2 } }\n"
      "  PROTO Inner [ ] { Group { } }\n"
      "}\n"
      "DEF Car Transform { children [ Wheel { radius 3 } W ] }\n"
      "PROTO Shape [ ] { }\n";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read(text));
  EXPECT_EQ(reader.importer->protoCount, 2u);
  // The nodes made: the root, Car and the Wheel instance.
  const std::vector<NodeRecord *> nodes = reader.Nodes();
  ASSERT_EQ(nodes.size(), 3u);
  NodeRecord *wheel = nodes[2];
  EXPECT_EQ(wheel->typeToken->Code(), kNodeProtoInstance);
  EXPECT_EQ(ReaderFixture::Name(wheel), "Wheel");
  EXPECT_EQ(wheel->parent, reader.Named("Car"));
  // W inside the declaration is still an identifier (it names no PROTO), and its name unbound.
  int unboundW = 0;
  for (TokenRecord *token : reader.Tokens()) {
    if (token->Code() == kTokIdentifier && !token->IsBound() && ReaderFixture::Text(token) == "W") {
      ++unboundW;
    }
  }
  EXPECT_EQ(unboundW, 2);
  // Only the radius inside the Wheel instance makes a field record.
  ASSERT_EQ(reader.importer->fields.Size(), 1u);
  EXPECT_EQ(reader.importer->fields.At(0)->owner, wheel);
  EXPECT_FLOAT_EQ(reader.importer->fields.At(0)->firstValue->Number(), 3.0f);
}

// A PROTO named by a keyword is counted, but its name turns no identifier into an instance.
TEST(Parser, KeywordProtoNameMarksNoInstance) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read("PROTO Shape [ ] { }\nDEF Shape Group { }"));
  EXPECT_EQ(reader.importer->protoCount, 1u);
  ASSERT_NE(reader.Named("Shape"), nullptr);
  EXPECT_EQ(reader.Named("Shape")->typeToken->Code(), kNodeGroup);
}

TEST(Parser, ExternProtoIsRefusedBeforeAnythingElse) {
  ReaderFixture reader;
  EXPECT_FALSE(reader.Read("}\n\nEXTERNPROTO A [ ] \"a.wrl\""));
  EXPECT_EQ(reader.Code(), kMsgExternProtoNotSupported);
  EXPECT_EQ(reader.Line(), 3u);
}

TEST(Parser, ProgressEndsAtItsTotal) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "Group { children [ Shape { } ] }\n";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read(text));
  const uint32_t tokens = reader.importer->tokens.Size();
  ASSERT_EQ(reader.sink.starts.size(), 2u);
  EXPECT_EQ(reader.sink.starts[1], tokens * 4 / 100);
  EXPECT_EQ(reader.sink.updates.back(), std::make_pair(2u, tokens * 4 / 100));
}

}  // namespace
