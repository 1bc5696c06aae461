// The system's sort, its lower bound and small sequence routines. They keep no state, allocate
// nothing and work in place on [first, last).
#pragma once

#include <cstddef>
#include <cstdint>

/// Swaps two elements by copying.
template <class T>
inline void SwapValues(T &a, T &b) {
  T held = a;
  a = b;
  b = held;
}

/// Sets every element of [first, last) to `value`.
template <class T>
inline void FillRange(T *first, T *last, T value) {
  for (; first < last; ++first) *first = value;
}

/// Copies [first, last) to `dest` from the first element up; returns the end of the copy.
template <class T>
inline T *CopyForward(const T *first, const T *last, T *dest) {
  for (; first < last; ++first, ++dest) *dest = *first;
  return dest;
}

/// Copies [first, last) so that it ends at `destLast`, from the last element down, so the
/// ranges may overlap when the copy moves up; returns the start of the copy.
template <class T>
inline T *CopyBackward(const T *first, const T *last, T *destLast) {
  while (first < last) *--destLast = *--last;
  return destLast;
}

/// Reverses [first, last) in place.
template <class T>
inline void ReverseRange(T *first, T *last) {
  while (first < last && first < --last) {
    SwapValues(*first, *last);
    ++first;
  }
}

/// The smaller of two floats; `a` when neither is smaller.
inline float MinFloat(float a, float b) { return b < a ? b : a; }
/// The larger of two floats; `a` when neither is larger.
inline float MaxFloat(float a, float b) { return a < b ? b : a; }
/// The largest of three floats; the first of equal largest ones.
inline float MaxFloat3(float a, float b, float c) { return MaxFloat(MaxFloat(a, b), c); }

/// dest[i] = op(first1[i], first2[i]) for each element of [first1, last1); returns the end.
template <class Op>
inline float *TransformRanges(const float *first1, const float *last1, const float *first2,
                              float *dest, Op op) {
  for (; first1 < last1; ++first1, ++first2, ++dest) *dest = op(*first1, *first2);
  return dest;
}

/// Replaces every element equal to `oldValue` by `newValue`; NaN equals nothing.
inline void ReplaceFloat(float *first, float *last, float oldValue, float newValue) {
  for (; first < last; ++first) {
    if (*first == oldValue) *first = newValue;
  }
}

/// The number of elements from `first` to `last`.
template <class T>
inline ptrdiff_t Distance(const T *first, const T *last) {
  return last - first;
}

/// Moves `*position` by `count` elements.
template <class T>
inline void Advance(T **position, ptrdiff_t count) {
  *position += count;
}

// The steps of Sort. Each works with the caller's Less, a function object without data; only
// Sort calls them.
namespace SortSteps {

constexpr ptrdiff_t kThreshold = 16;

/// Moves `v` down from `p` while it is before its predecessor, then stores it. The caller
/// guarantees a predecessor that `v` is not before.
template <class T, class Less>
void UnguardedLinearInsert(T *p, T v) {
  Less less;
  while (less(v, *(p - 1))) {
    *p = *(p - 1);
    --p;
  }
  *p = v;
}

/// Inserts the element at `i` into the sorted range [first, i). Checking against `*first`
/// first keeps the walk inside the range even for an order that is not a strict weak order.
template <class T, class Less>
void InsertAt(T *first, T *i) {
  T v = *i;
  if (Less()(v, *first)) {
    CopyBackward(first, i, i + 1);
    *first = v;
  } else {
    UnguardedLinearInsert<T, Less>(i, v);
  }
}

/// Sorts [first, last) by insertion.
template <class T, class Less>
void InsertionSort(T *first, T *last) {
  if (first == last) return;
  for (T *i = first + 1; i < last; ++i) InsertAt<T, Less>(first, i);
}

/// The median of three values with fixed tie-breaks.
template <class T, class Less>
const T &Median(const T &a, const T &b, const T &c) {
  Less less;
  if (less(a, b)) {
    if (less(b, c)) return b;
    if (less(a, c)) return c;
    return a;
  }
  if (less(a, c)) return a;
  if (less(b, c)) return c;
  return b;
}

/// Splits [first, last) around `pivot`, a copy of one of its elements; returns the cut. The
/// scans need no bounds: the pivot's own element, then the elements just swapped, stop them.
template <class T, class Less>
T *UnguardedPartition(T *first, T *last, const T &pivot) {
  Less less;
  for (;;) {
    while (less(*first, pivot)) ++first;
    --last;
    while (less(pivot, *last)) --last;
    if (!(first < last)) return first;
    SwapValues(*first, *last);
    ++first;
  }
}

/// Moves the value `v` down from the hole at `hole` of the heap [first, first + count) (largest
/// at the top) until both children are not after it, then stores it.
template <class T, class Less>
void SiftDown(T *first, ptrdiff_t hole, ptrdiff_t count, T v) {
  Less less;
  for (;;) {
    ptrdiff_t child = 2 * hole + 1;
    if (child >= count) break;
    if (child + 1 < count && less(first[child], first[child + 1])) ++child;
    if (!less(v, first[child])) break;
    first[hole] = first[child];
    hole = child;
  }
  first[hole] = v;
}

/// Sorts [first, last) by heap sort: n log n comparisons on every input.
template <class T, class Less>
void HeapSort(T *first, T *last) {
  const ptrdiff_t count = last - first;
  for (ptrdiff_t i = count / 2; i > 0; --i) SiftDown<T, Less>(first, i - 1, count, first[i - 1]);
  for (ptrdiff_t end = count - 1; end > 0; --end) {
    T v = first[end];
    first[end] = first[0];
    SiftDown<T, Less>(first, 0, end, v);
  }
}

/// 2 x floor(log2 n): the partition depth past which a part is heap sorted.
inline uint32_t DepthLimit(ptrdiff_t n) {
  uint32_t limit = 0;
  for (; n > 1; n >>= 1) limit += 2;
  return limit;
}

/// Partitions until every part has at most kThreshold elements, recursing into the smaller part
/// so that the depth stays logarithmic. A file chooses the order of some of the sorted tables, so
/// a part still above kThreshold after `depthLimit` partitions is heap sorted instead: the time
/// stays n log n on every input, and a part that never reaches the limit is cut exactly as before.
template <class T, class Less>
void QuickSortLoop(T *first, T *last, uint32_t depthLimit) {
  while (last - first > kThreshold) {
    if (depthLimit == 0) {
      HeapSort<T, Less>(first, last);
      return;
    }
    --depthLimit;
    T pivot = Median<T, Less>(*first, *(first + (last - first) / 2), *(last - 1));
    T *cut = UnguardedPartition<T, Less>(first, last, pivot);
    if (cut - first < last - cut) {
      QuickSortLoop<T, Less>(first, cut, depthLimit);
      first = cut;
    } else {
      QuickSortLoop<T, Less>(cut, last, depthLimit);
      last = cut;
    }
  }
}

}  // namespace SortSteps

/// Sorts [first, last) in place into ascending order of Less. Not stable: the order of
/// equivalent elements follows from the fixed steps (median-of-three quicksort down to parts of
/// 16, then one insertion pass), and is the same on every run; a part cut more than
/// 2 x floor(log2 n) times is heap sorted, which orders equivalent elements in its own way. An
/// order that is not a strict weak order (NaN coordinates) gives some permutation, never an
/// access outside the range.
template <class T, class Less>
void Sort(T *first, T *last) {
  if (last - first <= SortSteps::kThreshold) {
    SortSteps::InsertionSort<T, Less>(first, last);
    return;
  }
  SortSteps::QuickSortLoop<T, Less>(first, last, SortSteps::DepthLimit(last - first));
  SortSteps::InsertionSort<T, Less>(first, first + SortSteps::kThreshold);
  for (T *p = first + SortSteps::kThreshold; p < last; ++p) SortSteps::InsertAt<T, Less>(first, p);
}

/// In a range sorted by Less: the first element that is not before `key`, or `last`. Less is
/// called as Less()(element, key).
template <class T, class Less, class Key>
T *LowerBound(T *first, T *last, const Key &key) {
  Less less;
  ptrdiff_t count = last - first;
  while (count > 0) {
    ptrdiff_t half = count / 2;
    T *middle = first + half;
    if (less(*middle, key)) {
      first = middle + 1;
      count = count - half - 1;
    } else {
      count = half;
    }
  }
  return first;
}
