// The event heap at its capacity: a refused insertion leaves the heap with the vertices it holds.
#include <gtest/gtest.h>

#include <vector>

#include "tessellator/EventQueue.h"
#include "tessellator/TessMesh.h"
#include "tests/tessellator/TessTestSupport.h"

namespace {

TEST(EventHeap, RefusedInsertionKeepsTheHeldVertices) {
  tess_test::StartTessellation();
  EventHeap *heap = EventHeapCreate(nullptr);
  ASSERT_NE(heap, nullptr);
  EventHeapBuild(heap);
  std::vector<TessVertex> vertices(0x2001);
  for (size_t i = 0; i < vertices.size(); ++i) {
    vertices[i] = TessVertex{};
    vertices[i].s = static_cast<double>((i * 7919) % 0x2001);
    vertices[i].t = 0;
  }
  for (int i = 0; i < 0x2000; ++i) ASSERT_NE(EventHeapInsert(heap, &vertices[i]), kEventHandleInvalid);
  // The one past the capacity is refused, and refused again: the size does not creep.
  EXPECT_EQ(EventHeapInsert(heap, &vertices[0x2000]), kEventHandleInvalid);
  EXPECT_EQ(EventHeapInsert(heap, &vertices[0x2000]), kEventHandleInvalid);
  EXPECT_EQ(heap->size, 0x2000);
  // Every held vertex comes out once, in order, and then the empty heap's null.
  double previous = -1;
  for (int i = 0; i < 0x2000; ++i) {
    TessVertex *v = EventHeapExtractMin(heap);
    ASSERT_NE(v, nullptr) << i;
    ASSERT_NE(v, &vertices[0x2000]) << i;
    EXPECT_GT(v->s, previous) << i;
    previous = v->s;
  }
  EXPECT_EQ(EventHeapExtractMin(heap), nullptr);
  // With room again, an insertion is taken.
  EXPECT_NE(EventHeapInsert(heap, &vertices[0x2000]), kEventHandleInvalid);
  EXPECT_EQ(EventHeapExtractMin(heap), &vertices[0x2000]);
}

}  // namespace
