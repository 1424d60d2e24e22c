// Array<int> operation sequences against std::vector: after every operation
// the array holds exactly what the vector model holds, with the flags the
// model predicts. Refused storage (through the allocator's test hook) must
// leave the array exactly as it was.
#include <FuzzInput.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using KelLib::Array;
using KelLib::ArrayAllocator;

// Decodes the input bytes into array operations and checks their results. The first byte picks
// RunDoubles or RunArray; RunArray then draws a value and an operation per step and applies both
// to the Array and to a Model. GrowingOperation holds the steps that may need storage, so they can
// run normally or under a FailureGuard. After each step KeepFlagHonest has to run before Same,
// because the next step may search by the sorted flag. A mismatch aborts through Check.
struct Model {
  std::vector<int> v;
  // Both flags mirror what the array should report, not what the contents happen to be: appending
  // 5 to {1, 2} clears sorted although the values still ascend.
  bool sorted = false;
  bool unique = false;
  // Spare slots hold the default value until SetLogicalLength shrinks over
  // elements (their values stay in the slots and come back into use) or
  // SortUnique installs a block whose spare slots are left as allocated.
  bool spareKnown = true;

  bool Contains(int x) const { return std::find(v.begin(), v.end(), x) != v.end(); }
};

void Same(const Array<int>& a, const Model& m) {
  // The length check comes first because it aborts on a mismatch, which keeps m.v[i] below in
  // range.
  Check(a.Length() == m.v.size(), "length");
  Check(a.Capacity() >= a.Length(), "capacity below length");
  for (unsigned i = 0; i < a.Length(); ++i) Check(a[i] == m.v[i], "element");
  Check(a.IsSorted() == m.sorted, "sorted flag");
  Check(a.IsUnique() == m.unique, "unique flag");
}

// A sorted flag over contents that are no longer ascending sends lookups down
// the sorted search, which the caller must not do: drop the flag instead.
void KeepFlagHonest(Array<int>& a, Model& m) {
  if (m.sorted && !std::is_sorted(m.v.begin(), m.v.end())) {
    a.SetSorted(false);
    m.sorted = false;
  }
}

// Weights each byte by its place in the element and each element by its place in the array, so
// order matters. With little-endian ints {1, 2} gives 7 * 119 + 14 * 2 * 119 = 4165, but {2, 1}
// gives 3332. Unsigned arithmetic wraps on overflow.
unsigned ModelHash(const Model& m) {
  unsigned h = 0;
  for (unsigned i = 0; i < m.v.size(); ++i) {
    unsigned char bytes[sizeof(int)];
    std::memcpy(bytes, &m.v[i], sizeof bytes);
    unsigned e = 0;
    for (unsigned k = 0; k < sizeof bytes; ++k) e += unsigned{bytes[k]} * (k + 1u) * 7u;
    h += e * (i + 1u) * 119u;
  }
  return h;
}

// One operation that may ask for storage; applied to the model as well.
void GrowingOperation(FuzzInput& in, Array<int>& a, Model& m) {
  const int x = static_cast<int>(in.Int(-4, 4));
  const auto n = static_cast<std::int64_t>(m.v.size());
  switch (in.Byte() % 5) {
    case 0:
      Check(a.Append(x) == n, "Append index");
      m.v.push_back(x);
      m.sorted = false;
      break;
    case 1: {
      const auto index = static_cast<int>(in.Int(-n - 1, n));
      a.InsertAt(index, x);
      if (!(m.unique && m.Contains(x))) {
        // Negative indices count insertion points from the end: with n = 3, -1 appends at 3 and -4
        // inserts at 0. An array flagged unique ignores a value it already holds.
        const auto pos = index >= 0 ? index : n + index + 1;
        m.v.insert(m.v.begin() + pos, x);
      }
      break;
    }
    case 2: {
      const auto index = static_cast<int>(in.Int(-n, n + 8));
      const std::int64_t pos = index < 0 ? index + n : index;
      Check(a.SetAt(index, x) == pos, "SetAt position");
      if (pos >= n) {
        m.v.resize(static_cast<std::size_t>(pos) + 1, 0);
        // Writing past the end exposes the slots between: with n = 3 and pos = 6, slots 3 to 5.
        // When their contents cannot be predicted the model adopts the array's own values, so only
        // the written slot is really tested.
        if (!m.spareKnown)
          for (std::int64_t k = n; k < pos; ++k)
            m.v[static_cast<std::size_t>(k)] = a[static_cast<unsigned>(k)];
      }
      m.v[static_cast<std::size_t>(pos)] = x;
      break;
    }
    case 3:
      a.SortUnique();
      std::sort(m.v.begin(), m.v.end());
      m.v.erase(std::unique(m.v.begin(), m.v.end()), m.v.end());
      m.sorted = m.unique = true;
      m.spareKnown = false;
      break;
    default:
      a.Sort();
      std::sort(m.v.begin(), m.v.end());
      m.sorted = true;
      break;
  }
}

void RunArray(FuzzInput& in) {
  Array<int> a(static_cast<unsigned>(in.Int(0, 12)));
  Model m;
  // Stops when the bytes run out, since further reads would yield only zeros.
  for (int step = 0; step < 400 && !in.Empty(); ++step) {
    const auto n = static_cast<std::int64_t>(m.v.size());
    const int x = static_cast<int>(in.Int(-4, 4));
    const int op = in.Byte() % 16;
    if (std::getenv("KELLIB_FUZZ_TRACE")) std::fprintf(stderr, "op %d x %d n %lld\n", op, x, static_cast<long long>(n));
    switch (op) {
      case 0:
      case 1:
        GrowingOperation(in, a, m);
        break;
      case 2: {  // Add keeps the order of a sorted array
        int expected = static_cast<int>(n);
        // The model is changed before the array here, so expected is worked out first. In a sorted
        // array it is the first place not below x: adding 3 to {1, 3, 3} gives 1. A unique array
        // that holds x stays as it is and reports that place.
        if (m.sorted) {
          expected = static_cast<int>(std::lower_bound(m.v.begin(), m.v.end(), x) - m.v.begin());
          if (!(m.unique && m.Contains(x))) m.v.insert(m.v.begin() + expected, x);
        } else {
          m.v.push_back(x);
        }
        Check(a.Add(x) == expected, "Add index");
        break;
      }
      case 3: {
        const int r = a.AddUnique(x);
        if (m.Contains(x)) {
          Check(r >= 0 && r < n && m.v[static_cast<std::size_t>(r)] == x, "AddUnique found");
        } else {
          Check(r == n, "AddUnique appended");
          m.v.push_back(x);
          m.sorted = false;
        }
        break;
      }
      case 4: {  // Remove, in range or not
        const auto index = static_cast<int>(in.Int(-n - 2, n + 2));
        const auto count = static_cast<unsigned>(in.Int(0, 4));
        const std::int64_t pos = index < 0 ? index + n : index;
        // The start must be an existing element even when count is 0, so removing nothing at n
        // must raise as well. With n = 3, index -1 and count 1 is valid, while count 2 would end
        // at 4 and raise.
        const bool valid = pos >= 0 && pos < n && pos + count <= n;
        bool raised = false;
        try {
          a.Remove(index, count);
        } catch (const KelLib::KelExpRange&) {
          raised = true;
        }
        Check(raised == !valid, "Remove range check");
        if (valid) m.v.erase(m.v.begin() + pos, m.v.begin() + pos + count);
        break;
      }
      case 5:
        a.Reverse();
        std::reverse(m.v.begin(), m.v.end());
        if (m.v.size() > 1) m.sorted = false;
        break;
      case 6:
        a.RemoveDuplicates();
        if (!m.unique) {
          // The last occurrence of each value survives, in their order.
          std::vector<int> kept;
          // For example {1, 2, 1, 3} becomes {2, 1, 3}.
          for (std::size_t i = 0; i < m.v.size(); ++i)
            if (std::find(m.v.begin() + static_cast<std::ptrdiff_t>(i) + 1, m.v.end(), m.v[i]) ==
                m.v.end())
              kept.push_back(m.v[i]);
          m.v = kept;
          m.unique = true;
        }
        break;
      case 7: {
        const int r = a.IndexOf(x);
        if (!m.Contains(x)) {
          Check(r == -1, "IndexOf of a missing value");
        } else if (m.sorted) {
          // Among equal values the sorted search may land on any one; the unsorted search must
          // return the first.
          Check(r >= 0 && r < n && m.v[static_cast<std::size_t>(r)] == x, "sorted IndexOf");
        } else {
          Check(r == std::find(m.v.begin(), m.v.end(), x) - m.v.begin(), "IndexOf");
        }
        Check(a.CountOf(x) == static_cast<unsigned>(std::count(m.v.begin(), m.v.end(), x)),
              "CountOf");
        Check(a.Contains(x) == m.Contains(x), "Contains");
        break;
      }
      case 8:
        if (n > 0) {
          const auto k = static_cast<int>(in.Int(1, n));
          Check(a.Item(-k) == m.v[static_cast<std::size_t>(n - k)], "Item from the end");
        }
        break;
      case 9: {  // copies compare equal and are independent
        Array<int> copy(a);
        Check(copy == a && copy.Capacity() == a.Capacity(), "copy construction");
        Array<int> assigned;
        assigned = a;
        // Copy construction keeps the capacity, while assignment to an empty array takes only as
        // many slots as there are elements.
        Check(assigned == a && assigned.Capacity() == a.Length(), "assignment");
        if (copy.Length() > 0) {
          copy[0] = copy[0] + 1;
          Check(!(copy == a), "copy is independent");
        }
        break;
      }
      case 10:
        Check(a.HashValue(nullptr) == ModelHash(m), "HashValue");
        break;
      case 11: {  // a refused request leaves everything as it was
        const Model before = m;
        const Array<int> snapshot(a);
        bool refused = false;
        {
          // The snapshot is taken before the guard exists, and the inner block ends the guard
          // before any check runs. If nothing is refused, the model has advanced with the array
          // and the usual comparison applies.
          ArrayAllocator::FailureGuard guard(static_cast<unsigned>(in.Int(0, 2)));
          try {
            GrowingOperation(in, a, m);
          } catch (const KelLib::KelExpNoMem&) {
            refused = true;
          }
        }
        if (refused) {
          m = before;
          Check(a == snapshot, "refused storage changed the array");
        }
        break;
      }
      case 12:
        a.Clear();
        m.v.clear();
        // No old slots remain, so spare contents are predictable again. The sorted and unique
        // flags are expected to survive.
        m.spareKnown = true;
        Check(a.Capacity() == 0 && a.Data() == nullptr, "Clear releases the storage");
        break;
      case 13: {
        const auto slots = static_cast<unsigned>(in.Int(0, n + 6));
        a.SetCapacity(slots);
        if (slots < m.v.size()) m.v.resize(slots);
        Check(a.Capacity() == slots, "SetCapacity");
        break;
      }
      case 14:
        a.SetEnlargement(static_cast<unsigned>(in.Int(0, 9)));
        Check(a.Enlargement() >= 1, "enlargement at least 1");
        break;
      default:
        if (n > 0) {
          // Only shrinks or keeps the length, so no unset slot comes into use.
          const auto len = static_cast<unsigned>(in.Int(0, n));
          a.SetLogicalLength(len);
          m.v.resize(len);
          m.spareKnown = false;
        }
        break;
    }
    KeepFlagHonest(a, m);
    Same(a, m);
  }
}

// Doubles with not-a-number values: the comparison is inconsistent then, so
// only the multiset of values and memory safety are checked.
void RunDoubles(FuzzInput& in) {
  Array<double> a;
  std::vector<std::uint64_t> bits;
  const auto n = in.Int(0, 300);
  double previous = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    previous = in.Coordinate(previous);
    a.Append(previous);
  }
  // Compares bit patterns, because a NaN differs from itself and -0.0 equals 0.0 as doubles.
  // Sorting the patterns makes the comparison independent of element order.
  const auto Bits = [](const Array<double>& arr) {
    std::vector<std::uint64_t> out;
    for (double d : arr) {
      std::uint64_t b;
      std::memcpy(&b, &d, sizeof b);
      out.push_back(b);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::uint64_t> before = Bits(a);
  if (in.Byte() % 2 == 0) {
    a.Sort();
    Check(Bits(a) == before, "Sort keeps the values");
  } else {
    a.SortUnique();
    // With NaN present the number of survivors is not predictable, so only the upper bound is
    // checked.
    Check(a.Length() <= before.size(), "SortUnique grows");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // An empty input reads as 0 and so runs RunDoubles on an empty array.
  if (in.Byte() % 4 == 0)
    RunDoubles(in);
  else
    RunArray(in);
  return 0;
}
