// The importer object: one object that carries the whole conversion of one ".wrl" file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/BlockList.h"
#include "foundation/Matrix4f.h"
#include "foundation/NumberParser.h"
#include "foundation/PoolArray.h"
#include "foundation/Vectors.h"
#include "vrml/ProgressSink.h"

// Records of the reader (vrml/), the builders (scene/) and the tessellator. The containers below
// accept incomplete element types; every translation unit that touches a container's elements
// includes the header that defines them.
struct TokenRecord;
struct NodeRecord;
struct FieldRecord;
struct DefEntry;
struct NodeLink;
struct FieldLink;
struct MaterialExtRecord;
struct KeptEntry;
struct MergeLink;
struct TransformLevel;
struct FaceSetExtRecord;
struct LineSetExtRecord;
struct ShapeExtRecord;
struct CoordPointRecord;
struct PointSortKey;
struct VertexRecord;
struct TriangleRecord;
struct CornerTrianglePair;
struct ShapeRecord;
struct CfxWalkState;
class PolygonTessellation;
/// What one step of the lexer's main loop has made at its cursor.
struct ScanState {
  uint32_t length;  ///< full length of the token made at the cursor; 0 while none is made
};
struct PlainRun;
struct FieldScan;
/// Token indices [from, to) that need nothing of the parser's node pass.
struct QuietTokens {
  uint32_t from;
  uint32_t to;
};
using TokenIterator = BlockList<TokenRecord, 0>::Iterator;

/// The importer. Built after the pool layout for the import (`PrepareMemoryPool`), imported once,
/// exported at most once, never freed. Each stage's methods live in that stage's library and are
/// declared here in a section of their own.
class CSceneConverter {
public:
  /// Binds every container to the process-wide pool and clears the scene model.
  CSceneConverter();

  // ---- Import driver, header check and load (import/, vrml/) --------------------------------

  /// Runs the header check, the load, the lexer, the parser, node conversion and the geometry
  /// builder, each only when the one before succeeded. Returns true when all succeeded; on false
  /// the failing stage has recorded its code and line. `*lineFlag` is set to false when the header
  /// check or the load failed (their codes carry no line) and left as it was otherwise.
  bool Import(bool *lineFlag, ProgressSink *sink);

  /// Returns 2 accepted, 1 a VRML 1.x file (code 32 recorded), 0 refused or unreadable (26 or 31).
  /// A path that names no regular file (a directory, a FIFO, a device) is refused with 26 before
  /// anything is read or reported, like one that cannot be opened.
  int CheckHeader();

  /// Reads the whole import file into a pool buffer of slot 2, zero-terminated. Returns false with
  /// code 26 (size lookup or open failed, or no regular file) or 27 (no buffer, or a file too
  /// large) recorded.
  bool LoadFile();

  // ---- Lexer (vrml/) ---------------------------------------------------------------------------

  /// Turns the loaded text into the token list. Returns false with its code and line recorded.
  bool Tokenize();

  /// Tries the keyword `keyword` of `code` at `*cursor` unless `state` already holds a token made
  /// there. Returns false when the token cannot be appended (28) or `*cursor` is null.
  bool MatchKeyword(const char *keyword, uint32_t code, ScanState *state, const char **cursor);
  /// Each makes at most one token at `*cursor`, leaves `*cursor` on its last byte and its length
  /// in `state`. False with 28 when the token cannot be appended, with 35 for an unclosed string.
  bool ScanIdentifier(ScanState *state, const char **cursor);
  bool SkipComment(ScanState *state, const char **cursor);
  bool ScanString(ScanState *state, const char **cursor);
  bool ScanNumber(ScanState *state, const char **cursor);
  bool ScanBracket(uint32_t code, ScanState *state, const char **cursor);
  /// Tries every keyword that begins with the byte at `*cursor`.
  bool MatchKeywords(ScanState *state, const char **cursor);
  /// Runs the scanner that the byte at `*cursor` calls for, if any.
  bool ScanAt(ScanState *state, const char **cursor);
  /// Appends `token` and stores its length in `state`; false with 28 when it cannot.
  bool AppendToken(const TokenRecord &token, ScanState *state);
  /// Appends the number token of `number` spanning `start` to `end`, as AppendToken does; false
  /// with 28 when it cannot.
  bool AppendNumberToken(const char *start, const char *end, float number);
  /// From `at`, stores the plain numbers (see PlainRun) and passes the separators and newlines
  /// between them, until a byte that begins anything else. Returns that byte's address.
  const char *LexPlainNumbers(const char *at, PlainRun *run);
  /// Takes the token list's write point and the line counter into `run`.
  void TakeListAndLine(PlainRun *run);
  /// Reports progress when the token whose last byte is `last` reaches the next step.
  void ReportUpTo(PlainRun *run, const char *last);
  /// ScanNumber for a number that does not take the plain form "[sign]digits[.digits]". When no
  /// number starts at `*cursor`, makes no token and leaves `*cursor` on the last of the number
  /// starts after it that the failures remembered show to make none either (on itself if none).
  bool ScanGeneralNumber(ScanState *state, const char **cursor);
  /// Copies the kept texts into the packed buffer of slot 1; false with 28 when it cannot.
  bool PackTokenTexts();

  // ---- Parser and grouping passes (vrml/) ------------------------------------------------------

  /// Turns the token list into node and field records. Returns false with its code and line.
  bool Parse();

  /// The PROTO and EXTERNPROTO tokens of the whole list, as the lexer counted them; false with 36
  /// (at the first EXTERNPROTO's line) when there is one.
  bool CountStatements(uint32_t *protoTokens, uint32_t *externProtoTokens);
  /// True when a PROTO declared before `identifier` has an identifier name of its text.
  bool IsProtoName(const TokenRecord *identifier);
  /// Records the identifier names of the PROTO declarations (outside other declarations), sorted,
  /// and sets the PROTO count. False with 28, 37 or 38.
  bool CollectProtoNames();
  /// Releases and reserves the parser's arrays; false with 28 when a reservation fails.
  bool ReserveParseArrays();
  /// Pass 1: marks PROTO instances and counts the PROTO declarations; hands back its last
  /// progress value.
  bool MarkProtoInstances(uint32_t *passOneValue);
  /// Pass 2: node records, braces, fields and USE links; progress continues from `passOneValue`.
  bool BuildNodeRecords(uint32_t passOneValue);
  bool BuildDefTable();
  /// Appends the record of `type`, or the root record for null; false with 28 when it cannot.
  bool AddNodeRecord(TokenRecord *type);
  bool ResolveUse(const TokenIterator &position, const TokenIterator &end);
  bool OpenNode(TokenRecord *brace);
  bool CloseNode(TokenRecord *brace);
  /// Makes the field record of the field name at `position`, unless its value is a node. `scan`
  /// carries what the earlier field scans of this pass found; `*quiet` becomes the tokens from
  /// the record's first value on that need nothing of the node pass. False with 49 or 28.
  bool AddFieldRecord(TokenIterator position, const TokenIterator &end, FieldScan *scan,
                      QuietTokens *quiet);
  /// Makes the progress reports of the quiet tokens from `from` (one of them) to the last one, that
  /// one excluded, and returns the last one's position.
  TokenIterator PassQuietTokens(const TokenIterator &from, const QuietTokens &quiet,
                                uint32_t passOneValue);
  /// Reports `value` in the parser's phase.
  void ReportParseProgress(uint32_t value);

  // The grouping passes, in the order Parse runs them. False only with 28 recorded.
  bool GroupFieldsByNode();
  bool LinkChildren();
  bool InstantiateUses();
  bool GroupUsesByDefNode();
  bool BindDefNames();

  // ---- Node conversion (scene/) ----------------------------------------------------------------

  /// Converts the parsed nodes into shape, appearance, face-set and line-set records.
  bool BuildShapes();

  /// Walks every node record once in creation order: the CFX rules first (in CFX mode), then the
  /// conversion by type. Returns false at the first handler that fails.
  bool ConvertNodes();
  /// Converts one record by its node type; a second record without a type token fails with 52.
  bool ConvertNode(NodeRecord *node, bool *rootSeen);
  /// The CFX rules for one record: top-level records are skipped (*skip), NavigationInfo sets or
  /// clears option bit 0x20 and starts a span, the "myButtonTransform" and "myStaticOverlay0" DEF
  /// names store spans, and the CFX mark is given while it is on. False with 28 at the node's line
  /// when a span cannot be stored.
  bool ApplyCfxRules(NodeRecord *node, CfxWalkState *state, bool *skip);
  /// Switches CFX mode on when "CFX" is among the kept texts between the node's braces, reserving
  /// the scene model's segment and span arrays the first time. False with 28 (line 0) when a
  /// reservation fails.
  bool ConvertWorldInfo(NodeRecord *node);
  /// Appends a shape ext record for a grouping node or the root; false with 28 when it cannot.
  bool AddShapeExt(NodeRecord *node);
  /// Appends a material ext record with VRML97's defaults and reads its Material, ImageTexture and
  /// TextureTransform children and USE instances. False with 28 or a field reader's code.
  bool ConvertAppearance(NodeRecord *node);
  bool ReadMaterial(MaterialExtRecord *ext, NodeRecord *material);
  bool ReadImageTexture(MaterialExtRecord *ext, NodeRecord *texture);
  bool ReadTextureTransform(MaterialExtRecord *ext, NodeRecord *transform);
  /// Appends a face-set ext record, reads its fields and links its value nodes. False with 28, a
  /// field reader's code, or 61 to 64 from a value node.
  bool ConvertIndexedFaceSet(NodeRecord *node);
  /// Takes the single field of a Color, Coordinate, Normal or TextureCoordinate child; other
  /// children and value nodes without fields are ignored. False with 61 to 64.
  bool LinkFaceSetValueNode(FaceSetExtRecord *ext, NodeRecord *child);
  /// As ConvertIndexedFaceSet for a line set (CFX mode only).
  bool ConvertIndexedLineSet(NodeRecord *node);
  /// As LinkFaceSetValueNode for the Color and Coordinate children of a line set.
  bool LinkLineSetValueNode(LineSetExtRecord *ext, NodeRecord *child);
  /// Appends a primitive geometry node to the primitive list; false with 28 when it cannot.
  bool AddPrimitive(NodeRecord *node);
  /// Links the children of the record's node (and, outside CFX mode, its USE instances). False
  /// with 65 for a record without a node, or with LinkShapeChild's code.
  bool LinkShapeChildren(ShapeExtRecord *ext);
  /// Links one child by its type. False with 66 to 70 when the child has no record, or with 28
  /// when the shape child list cannot take a grouping child.
  bool LinkShapeChild(ShapeExtRecord *ext, NodeRecord *child);
  /// The place of `token` in the input text.
  const char *InputPlace(const TokenRecord *token) const;
  /// Finds `token`'s position in the token list; false when it is not one of its records.
  bool FindTokenIndex(const TokenRecord *token, uint32_t *index);

  // ---- Node conversion's memory of work done (scene/) -----------------------------------------
  // A USE instance takes what its DEF node's conversion found, a shared Material, ImageTexture or
  // TextureTransform of many fields is read once, and no stretch of text is searched again: these
  // keep what that needs. BuildShapes empties them.

  /// A Material, ImageTexture or TextureTransform of many fields, read once: the last field that
  /// fills each member of the material record (null where none does), so that another Appearance
  /// holding the node reads those few fields alone. Found through the node's ext pointer.
  struct ValueNodeMemo {
    const NodeRecord *node;  ///< the node whose fields were read
    const FieldRecord *lastField[6];
  };
  BlockList<ValueNodeMemo, 38> valueNodeMemos;
  /// Searched for the WorldInfo test: no "CFX" begins in the kept texts from `from` up to `to`,
  /// and one begins at `to` when `found`.
  struct CfxSearchMemo {
    const char *from;
    const char *to;
    bool found;
  } cfxSearch = {nullptr, nullptr, false};
  /// Searched for the spans' line ends: the first line feed of the input text at or after `from`
  /// is at `lineFeed`, null when none follows.
  struct LineFeedMemo {
    const char *from;
    const char *lineFeed;
  } lineFeedSearch = {nullptr, nullptr};

  // ---- Geometry builder (scene/) ---------------------------------------------------------------

  /// Walks the shape tree and fills the scene model, then runs the scene model passes.
  bool BuildGeometry();

  // Shape tree walk, transforms, points and vertices.
  /// Walks `ext`'s children, then builds its geometry; `depth` counts the enclosing records and
  /// `*visits` the records walked so far. False with 28 past kMaxShapeTreeDepth or
  /// kMaxShapeWalkVisits or when the Transform stack cannot grow, or with a later step's code.
  bool WalkShapeTree(ShapeExtRecord *ext, uint32_t depth, uint32_t *visits);
  /// Sets the shape matrix and its rotation-only twin to the composition of the whole Transform
  /// stack, composing only the levels that this visit of theirs has not composed yet. False with
  /// a field reader's code.
  bool ComputeShapeMatrix();
  /// Multiplies one Transform's steps onto the two matrices. False with a field reader's code.
  bool ApplyTransform(NodeRecord *transform);
  /// Releases and reserves the geometry builder's work arrays; false with 28 (line 0) when a
  /// reservation fails.
  bool ReserveGeometryArrays();
  /// Collects the face set's points and makes one vertex per distinct used point (every point in
  /// CFX mode). False with 72, 73 or 28.
  bool CollectPoints(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// Marks the points that coordIndex names; false with 72 at an index past the last point.
  bool MarkUsedPoints(FaceSetExtRecord *faceSet);
  /// Links every used point to the first point of its run of equal positions; always true.
  bool MergeDuplicatePoints();
  /// The point sort keys' array with room for `n` keys, committed; null when the pool cannot
  /// give it (the merge then sorts the point records themselves, to the same result).
  PointSortKey *TakePointKeys(uint64_t n);
  /// Makes the vertices and gives every used point its vertex. False with 28 (a vertex cannot be
  /// stored), 72 or 73, at the line of `pointName`, the "point" field's name token.
  bool CreateVertices(ShapeRecord *shape, const TokenRecord *pointName);
  /// position = shape matrix x position, translation included.
  void TransformByShapeMatrix(Vec3f *position);
  bool BuildFaceSetShape(ShapeExtRecord *shape, NodeRecord *shapeNode);
  bool BuildLineSegments(ShapeExtRecord *shape, NodeRecord *shapeNode);
  bool BuildGroups();

  // Shape assembly, polygons and triangles, corner attributes, line sets (scene/).
  /// Appends the shape's material and shape records (28 at the face set's line when either
  /// cannot be stored) and hands back the stored shape.
  bool AddFaceSetShape(ShapeExtRecord *ext, ShapeRecord **outShape);
  /// Texture coordinates, normals and colours of a shape whose triangles exist, in that order.
  bool ApplyFaceSetAttributes(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// Splits coordIndex into polygons and makes their triangles. Returns the shape's triangle
  /// count (0 without coordIndex), or -1 with 74, 75, 76, 80 to 84 or 28 recorded.
  int BuildPolygons(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// Orients, triangulates and clears the current polygon; `line` is its end token's line.
  bool FinishPolygon(FaceSetExtRecord *faceSet, ShapeRecord *shape, uint32_t line);
  /// Builds the current polygon's triangles, appends its corners to the face-set corners and
  /// maps them to triangles. False with 75, 76, 80 to 84 or 28 at `line`.
  bool TriangulatePolygon(FaceSetExtRecord *faceSet, ShapeRecord *shape, uint32_t line);
  /// Appends one corner-triangle pair per corner; false when the pair list cannot grow.
  bool MapCornersToTriangles(PoolArray<VertexRecord *, 22> *corners,
                             PoolArray<TriangleRecord *, 3> *triangles);
  /// Appends `pairOf(vertex)` for each corner from `begin` to `end`; false when the pair list
  /// cannot grow.
  template <class PairOf>
  bool AppendCornerPairs(VertexRecord **begin, VertexRecord **end, PairOf pairOf);
  /// The vertices of the polygon's indices into the polygon corners; false with 76 or 28.
  bool CollectPolygonCorners(uint32_t line);
  /// Triangles of the polygon corners through the tessellator; a polygon whose edges cross
  /// yields none. False with the tessellator's code (80 to 84, 28) or 28.
  bool TessellateCorners(ShapeRecord *shape, uint32_t line);
  /// Appends one triangle of the current polygon; false with 28 at `line`.
  bool AddPolygonTriangle(ShapeRecord *shape, VertexRecord *a, VertexRecord *b, VertexRecord *c,
                          uint32_t line);
  /// Texture coordinates chosen by coordIndex, through the vertices. False only with 28.
  bool ApplyVertexTexCoords(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// Texture coordinates chosen by texCoordIndex, per corner. False with 77 or 28.
  bool ApplyCornerTexCoords(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// Normals chosen by normalIndex (or coordIndex), per corner. False with 78 or 28.
  bool ApplyCornerNormals(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// Loads the colours and the per-face colour indices. False only with 28.
  bool LoadColors(FaceSetExtRecord *faceSet);
  /// Colours chosen by colorIndex (or coordIndex), per corner; per vertex in CFX mode. False with
  /// 79.
  bool ApplyCornerColors(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// One colour per polygon, by colorIndex or in polygon order. False with 79 (or 28), line 0.
  bool ApplyFaceColors(FaceSetExtRecord *faceSet, ShapeRecord *shape);
  /// The line set's points, moved by the shape matrix inside a Transform, into `points`. False
  /// with 28 at the point field name when a point cannot be stored.
  bool LoadLinePoints(const FieldRecord *coord);
  /// The line set's colours; false with 28 at the number that completed a colour.
  bool LoadLineColors(const FieldRecord *color);

  // ---- Writer (writer/) ------------------------------------------------------------------------

  /// Writes the ".vek7q" file at the written output path (foundation/PathBuffers.h) from the scene
  /// model, in two passes: the header ("wb"), then the body appended ("ab"). Returns false, writing
  /// nothing, when an error is pending; records 24 or 25 (no shape record, no file made), 26 (the
  /// file cannot be opened, written or closed), 28 (no output buffer) or 86 (a BUFFER span outside
  /// the input text), each with line 0. Starts progress phase 5 and, once the file is created,
  /// reports it done whatever the passes give.
  bool Export();
  /// The identification line, the counts, bound_box and vertex_format, in one write; leaves the
  /// bound box in `boundBox`. False with 26 or 28 recorded.
  bool WriteHeader();
  /// The hierarchy, in CFX mode the buffers and the line shape, then the shapes; false at the
  /// first block that fails.
  bool WriteBody();
  /// The HIERARCHY block; names the walked groups' shapes (flag 0x100). False with 26 or 28.
  bool WriteHierarchy();
  /// The BUFFER blocks, straight to the file. False with 26 or 86 recorded.
  bool WriteBuffers();
  /// The line shape of the CFX line segments. False with 26 or 28 recorded.
  bool WriteLineShapes();
  /// The SHAPE records and the date line. False with 26 or 28 recorded.
  bool WriteShapes();

  // ---- Fields, in the order of the importer's record ------------------------------------------

  ProgressSink *progressSink;
  BlockList<TokenRecord, 0> tokens;
  PoolArray<TokenRecord *, 6> protoNames;
  BlockList<NodeRecord, 7> nodes;
  BlockList<FieldRecord, 4> fields;
  PoolArray<NodeRecord *, 8> childList;
  PoolArray<NodeRecord *, 9> useInstances;
  PoolArray<NodeRecord *, 10> byDefList;
  PoolArray<FieldRecord *, 5> nodeFields;
  PoolArray<NodeRecord *, 11> openBraces;
  PoolArray<DefEntry, 12> defTable;
  PoolArray<NodeLink, 13> parentLinks;
  PoolArray<NodeLink, 14> useLinks;
  PoolArray<FieldLink, 15> fieldLinks;
  BlockList<MaterialExtRecord, 16> materialExts;
  BlockList<NodeRecord *, 17> primitives;
  BlockList<FaceSetExtRecord, 18> faceSetExts;
  BlockList<LineSetExtRecord, 19> lineSetExts;
  PoolArray<ShapeExtRecord, 20> shapeExts;
  PoolArray<ShapeExtRecord *, 21> shapeChildren;
  PolygonTessellation *tessellation;
  Matrix4f shapeMatrix;
  Matrix4f rotationMatrix;
  uint32_t polygonOrdinal;
  PoolArray<VertexRecord *, 22> polygonCorners;
  PoolArray<TransformLevel, 23> transformStack;
  PoolArray<CoordPointRecord, 24> points;
  PoolArray<PointSortKey, 44> pointKeys;
  PoolArray<int, 25> polygonIndices;
  PoolArray<TriangleRecord *, 3> polygonTriangles;
  PoolArray<VertexRecord *, 26> faceSetCorners;
  BlockList<CornerTrianglePair, 27> cornerTriangles;
  BlockList<Vec2f, 28> texCoords;
  BlockList<Vec3f, 29> normals;
  BlockList<PackedColor, 30> colors;
  PoolArray<int, 31> colorIndices;

  // ---- What the shape walk keeps of the nodes it has read (scene/) ----------------------------
  // A face set's or line set's fields are found again by their address (KeptTable over the first
  // three members) with what their first reading found: the number of points, the merge of the
  // used points, the values read. A node met again, through USE, on another path or in another
  // set, then costs what the set uses of it. All of it is emptied with the work arrays.
  BlockList<KeptEntry, 45> keptEntries;
  BlockList<uint32_t, 45> keptSlots;
  uint32_t keptSlotCount = 0;
  BlockList<Vec3f, 24> keptPositions;   ///< "point" fields read again: positions as read
  BlockList<MergeLink, 44> keptMerges;  ///< per merge, its used points in point order
  BlockList<Vec2f, 28> keptTexCoords;
  BlockList<Vec3f, 29> keptNormals;
  BlockList<PackedColor, 30> keptColors;
  const FieldRecord *heldTexCoords = nullptr;  ///< the field whose values `texCoords` holds
  const FieldRecord *heldNormals = nullptr;    ///< the field whose values `normals` holds
  const FieldRecord *heldColors = nullptr;     ///< the field whose values `colors` holds
  /// Outside CFX mode, the "point" field whose positions the point records hold, in point order;
  /// only CollectPoints fills the point array while CFX mode is off, and CFX mode, once on, stays.
  const FieldRecord *heldPoints = nullptr;
  /// Empties all of the above.
  void ReleaseKeptNodes();
  /// CollectPoints for a "point" field read before (`entry`): the merge of the used points taken
  /// from the kept entry of coordIndex, or made and kept now, then the vertices. False with 72 or 28.
  bool CollectKnownPoints(FaceSetExtRecord *faceSet, ShapeRecord *shape, KeptEntry *entry);
  /// The position of point `i` of the "point" field of `entry`: from the point records while they
  /// hold that field, else from the kept positions.
  Vec3f KnownPosition(const KeptEntry *entry, uint32_t i);
  /// Makes the positions of `entry`'s field available to KnownPosition; false when the store
  /// cannot take them (nothing recorded).
  bool KeepPositions(KeptEntry *entry, const FieldRecord *coord);
  /// CollectPoints from the tokens, after a store refused what `entry`'s field needed.
  bool CollectPointsAgain(FaceSetExtRecord *faceSet, ShapeRecord *shape, KeptEntry *entry);
  /// At least `count` point records, for the polygons to find the vertices of a known field by
  /// point index; false with 28 at `line` when they cannot be committed.
  bool CoverPoints(uint32_t count, uint32_t line);
  /// Gives back a large point key array, empties a small one.
  void ReleasePointKeys();

  // The I/O block: cleared as one block by the writer at the start of an export.
  FILE *file;
  uint32_t lineCounter;
  /// The lexer's memory of the number scans that found no number, so that a long run of signs and
  /// digits is not read again from each of its bytes.
  NumberFailures numberFailures;
  /// Counted by the lexer as it makes the tokens, so that no later pass walks the whole list for
  /// them: the bytes of the kept texts, the PROTO and EXTERNPROTO tokens and the first
  /// EXTERNPROTO's line.
  struct LexedCounts {
    uint64_t keptTextBytes;
    uint32_t protoTokens;
    uint32_t externProtoTokens;
    uint32_t firstExternProtoLine;
    uint32_t defTokens;
    uint32_t firstDefIndex;  ///< token index of the first DEF, when there is one
    uint32_t lastDefIndex;   ///< and of the last
  } lexedCounts = {0, 0, 0, 0, 0, 0, 0};
  char *text;
  uint32_t textLength;
  float boundBox[6];
  uint32_t protoCount;

  // The input text stays alive until the export: the writer's BUFFER block copies pieces of it,
  // and node conversion finds its spans there through each token's byte offset.
  const char *inputText;
  uint32_t inputLength;

  /// For each block of the token list, one more than the slot of its last token that is not a
  /// number (0 when it holds numbers only): the passes over runs of values and the packing take
  /// the numbers after it as a whole. Kept by the lexer; no later stage changes a number token
  /// into another or back.
  uint16_t blockOtherEnds[kBlockTableEntries];
};
