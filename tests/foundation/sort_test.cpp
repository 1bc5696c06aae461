#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/Sort.h"

namespace {

struct Item {
  int key;
  int id;
};

struct KeyLess {
  bool operator()(const Item &a, const Item &b) const { return a.key < b.key; }
  bool operator()(const Item &a, int key) const { return a.key < key; }
};

struct FloatLess {
  bool operator()(float a, float b) const { return a < b; }
};

std::vector<int> SortedIds(std::vector<Item> items) {
  Sort<Item, KeyLess>(items.data(), items.data() + items.size());
  std::vector<int> ids;
  for (const Item &item : items) ids.push_back(item.id);
  return ids;
}

}  // namespace

// Later stages keep the first of each run of equal keys, so the order of equal keys is part of
// the contract. The expected orders follow from the quicksort steps worked by hand.
TEST(Sort, LeavesEqualKeysInItsFixedOrder) {
  struct Case {
    const char *name;
    int count;
    int (*key)(int);
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"16 equal: insertion only, stable", 16, [](int) { return 0; },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"17 equal: one partition reverses", 17, [](int) { return 0; },
       {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"40, key i % 3", 40, [](int i) { return i % 3; },
       {39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 0,  9,  3,  6, 37, 1,  34, 31, 28, 4,
        25, 22, 10, 19, 13, 7,  16, 38, 11, 35, 14, 2, 32, 8,  29, 17, 26, 5,  23, 20}},
      {"33, key 7i % 5", 33, [](int i) { return (i * 7) % 5; },
       {0,  30, 5,  25, 10, 20, 15, 3, 28, 8,  23, 13, 18, 31, 26, 21, 16,
        1,  6,  11, 29, 4,  24, 9,  19, 14, 22, 7,  12, 27, 2,  17, 32}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Item> items;
    for (int i = 0; i < c.count; ++i) items.push_back({c.key(i), i});
    EXPECT_EQ(SortedIds(items), c.ids);
  }
}

TEST(Sort, OrdersEveryShapeOfInput) {
  std::mt19937 random(7);
  for (int count : {0, 1, 2, 15, 16, 17, 18, 100, 1000, 5000}) {
    for (int shape = 0; shape < 5; ++shape) {
      SCOPED_TRACE(testing::Message() << count << " elements, shape " << shape);
      std::vector<Item> items;
      for (int i = 0; i < count; ++i) {
        const int keys[] = {i, count - i, static_cast<int>(random() % 1000000), i % 4, 5};
        items.push_back({keys[shape], i});
      }
      std::vector<Item> sorted = items;
      Sort<Item, KeyLess>(sorted.data(), sorted.data() + sorted.size());
      EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), KeyLess()));
      std::vector<int> ids;
      for (const Item &item : sorted) ids.push_back(item.id);
      std::sort(ids.begin(), ids.end());
      for (int i = 0; i < count; ++i) ASSERT_EQ(ids[i], i);
    }
  }
}

namespace {

// The sort's steps with no depth limit: the order every range gets that never reaches the limit.
template <class T, class Less>
void UnboundedSort(T *first, T *last) {
  if (last - first <= SortSteps::kThreshold) {
    SortSteps::InsertionSort<T, Less>(first, last);
    return;
  }
  SortSteps::QuickSortLoop<T, Less>(first, last, UINT32_MAX);
  SortSteps::InsertionSort<T, Less>(first, first + SortSteps::kThreshold);
  for (T *p = first + SortSteps::kThreshold; p < last; ++p) SortSteps::InsertAt<T, Less>(first, p);
}

// McIlroy's adversary: values are fixed only when a comparison needs them, always so that the
// pivot candidate ends up small. Sorting the values it fixed repeats the run it forced.
struct Adversary {
  static inline std::vector<int> value;
  static inline int gas = 0, solid = 0, candidate = -1;
  static inline uint64_t comparisons = 0;
  static void Start(int n) {
    value.assign(n, n);
    gas = n;
    solid = 0;
    candidate = -1;
  }
};

struct AdversaryLess {
  bool operator()(int x, int y) const {
    std::vector<int> &v = Adversary::value;
    if (v[x] == Adversary::gas && v[y] == Adversary::gas) {
      v[x == Adversary::candidate ? x : y] = Adversary::solid++;
    }
    if (v[x] == Adversary::gas) {
      Adversary::candidate = x;
    } else if (v[y] == Adversary::gas) {
      Adversary::candidate = y;
    }
    return v[x] < v[y];
  }
};

struct CountingLess {
  bool operator()(int a, int b) const {
    ++Adversary::comparisons;
    return a < b;
  }
};

// The input order that drives `sort` hardest, found by running it against the adversary.
std::vector<int> AdversaryInput(int n, void (*sort)(int *, int *)) {
  Adversary::Start(n);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  sort(order.data(), order.data() + n);
  for (int &v : Adversary::value) {
    if (v == Adversary::gas) v = Adversary::solid++;
  }
  return Adversary::value;
}

uint64_t ComparisonsToSort(std::vector<int> values) {
  Adversary::comparisons = 0;
  Sort<int, CountingLess>(values.data(), values.data() + values.size());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  return Adversary::comparisons;
}

}  // namespace

// A file chooses the order of the tables the reader sorts. The adversary made against the sort
// itself must cost it n log n comparisons; made against the steps without a depth limit, it
// shows what that would cost (n^2 / 4 and more).
TEST(Sort, AdversaryOrderStaysNLogN) {
  const int n = 20000;
  const double nLogN = n * std::log2(static_cast<double>(n));
  const uint64_t bounded = ComparisonsToSort(AdversaryInput(n, Sort<int, AdversaryLess>));
  EXPECT_LT(static_cast<double>(bounded), 6 * nLogN);
  const int small = 4000;
  Adversary::comparisons = 0;
  std::vector<int> unboundedInput = AdversaryInput(small, UnboundedSort<int, AdversaryLess>);
  UnboundedSort<int, CountingLess>(unboundedInput.data(), unboundedInput.data() + small);
  EXPECT_GT(Adversary::comparisons, static_cast<uint64_t>(small) * small / 4);
}

// Siblings as the child-link sort meets them: distinct keys, ascending runs of one block each,
// with the first element moved last. Blocks placed in either order must both stay n log n.
TEST(Sort, NearlySortedRunsStayNLogN) {
  const int n = 300000, block = 630;
  const double nLogN = n * std::log2(static_cast<double>(n));
  for (bool descendingBlocks : {false, true}) {
    SCOPED_TRACE(descendingBlocks);
    std::vector<int> keys;
    for (int i = 1; i < n; ++i) {
      const int b = i / block;
      keys.push_back((descendingBlocks ? n / block - b : b) * block + i % block);
    }
    keys.push_back(0);
    EXPECT_LT(static_cast<double>(ComparisonsToSort(keys)), 6 * nLogN);
  }
}

// The limit changes nothing where it is not reached: equal keys end exactly as the steps without
// a limit leave them, on random tables with few distinct keys.
TEST(Sort, EqualKeysKeepTheOrderOfTheUnlimitedSteps) {
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    const int count = 17 + static_cast<int>(random() % 5000);
    const int distinct = 1 + static_cast<int>(random() % 50);
    std::vector<Item> items;
    for (int i = 0; i < count; ++i) items.push_back({static_cast<int>(random() % distinct), i});
    std::vector<Item> unlimited = items;
    UnboundedSort<Item, KeyLess>(unlimited.data(), unlimited.data() + count);
    std::vector<int> expected;
    for (const Item &item : unlimited) expected.push_back(item.id);
    ASSERT_EQ(SortedIds(items), expected) << count << " items, " << distinct << " keys";
  }
}

// With NaN the order is no strict weak order: the leftmost part may lack the smallest element,
// and an unguarded final pass would then walk below the range. Guards around the range catch
// any write there (and AddressSanitizer any read).
TEST(Sort, StaysInsideTheRangeWhenNaNBreaksTheOrder) {
  const float nan = NAN;
  const float fixture[] = {17, 0,  4,  nan, 7,  nan, 12, 2, nan, 16, 5, 16, 14, nan, 19, nan, nan,
                           20, 11, 1,  10,  6,  7,   5,  6, 18,  13, 3, 4,  5,  3,   3,  2};
  const int count = sizeof(fixture) / sizeof(fixture[0]);
  const int guard = 8;
  std::vector<float> buffer(guard + count + guard, INFINITY);
  std::copy(fixture, fixture + count, buffer.begin() + guard);
  float *first = buffer.data() + guard;
  Sort<float, FloatLess>(first, first + count);
  for (int i = 0; i < guard; ++i) {
    EXPECT_EQ(buffer[i], INFINITY);
    EXPECT_EQ(buffer[guard + count + i], INFINITY);
  }
  std::vector<float> before(fixture, fixture + count), after(first, first + count);
  auto byBits = [](float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; };
  std::sort(before.begin(), before.end(), byBits);
  std::sort(after.begin(), after.end(), byBits);
  for (int i = 0; i < count; ++i) {
    if (std::isnan(before[i])) EXPECT_TRUE(std::isnan(after[i]));
    else EXPECT_EQ(before[i], after[i]);
  }
}

TEST(Sort, StaysInsideTheRangeForRandomNaNInputs) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    const int count = 17 + static_cast<int>(random() % 60);
    std::vector<float> values(count);
    for (float &v : values) v = random() % 8 == 0 ? NAN : static_cast<float>(random() % 20);
    Sort<float, FloatLess>(values.data(), values.data() + count);  // ASan watches the bounds
  }
}

TEST(LowerBound, FindsTheFirstNotBeforeTheKey) {
  std::vector<Item> items = {{1, 0}, {3, 1}, {3, 2}, {3, 3}, {7, 4}};
  Item *first = items.data();
  Item *last = first + items.size();
  struct Case { int key; ptrdiff_t index; };
  for (const Case &c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{7, 4}, Case{8, 5}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ((LowerBound<Item, KeyLess>(first, last, c.key) - first), c.index);
  }
  EXPECT_EQ((LowerBound<Item, KeyLess>(first, first, 3)), first);
}

TEST(SequenceRoutines, DoWhatTheirNamesSay) {
  int values[] = {1, 2, 3, 4, 5};
  CopyBackward(values, values + 4, values + 5);  // overlapping move up by one
  EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 1, 2, 3, 4}));
  ReverseRange(values, values + 5);
  EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{4, 3, 2, 1, 1}));
  ReverseRange(values, values + 4);
  EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 2, 3, 4, 1}));
  FillRange(values + 1, values + 3, 9);
  EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 9, 9, 4, 1}));

  float floats[] = {1.0f, NAN, 2.0f, 1.0f};
  ReplaceFloat(floats, floats + 4, 1.0f, 5.0f);
  EXPECT_EQ(floats[0], 5.0f);
  EXPECT_TRUE(std::isnan(floats[1]));
  EXPECT_EQ(floats[3], 5.0f);
  ReplaceFloat(floats, floats + 4, NAN, 0.0f);
  EXPECT_TRUE(std::isnan(floats[1]));

  float sums[4];
  const float other[] = {1, 1, 1, 1};
  TransformRanges(floats, floats + 4, other, sums, [](float a, float b) { return a + b; });
  EXPECT_EQ(sums[2], 3.0f);
  EXPECT_EQ(MaxFloat3(1.0f, 3.0f, 2.0f), 3.0f);
  EXPECT_EQ(MinFloat(-1.0f, 2.0f), -1.0f);
  EXPECT_EQ(MaxFloat(-1.0f, 2.0f), 2.0f);
}
