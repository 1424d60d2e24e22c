// The built-in scenarios of the free-space maps' self-check.
#include <kellib/freespace/FreeSpace.h>

#include <charconv>
#include <cstdio>
#include <iterator>

namespace KelLib {

namespace freespace_detail {

std::string HeightToText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace freespace_detail

namespace {

struct IntScenario {
  const char* name;
  const IntSlice* steps;
  int nSteps;
  const IntSlice* expected;
  int nExpected;
};

// Every slice is written (type, pos, size).
constexpr IntSlice kSteps1[] = {
    {'f', 0, 10000}, {'a', 1000, 1000}, {'a', 1000, 1000}, {'f', 1000, 1000}};
constexpr IntSlice kExpect1[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps2[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'f', 1000, 2000}};
constexpr IntSlice kExpect2[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps3[] = {
    {'f', 0, 10000}, {'a', 1000, 1000}, {'a', 1000, 100}, {'f', 1000, 500}};
constexpr IntSlice kExpect3[] = {{'f', 0, 1500}, {'a', 1500, 500}, {'f', 2000, 8000}};
constexpr IntSlice kSteps4[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 500}};
constexpr IntSlice kExpect4[] = {{'f', 0, 500}, {'a', 500, 1500}, {'f', 2000, 8000}};
constexpr IntSlice kSteps5[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 100}};
constexpr IntSlice kExpect5[] = {
    {'f', 0, 500}, {'a', 500, 100}, {'f', 600, 400}, {'a', 1000, 1000}, {'f', 2000, 8000}};
constexpr IntSlice kSteps6[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 1500}};
constexpr IntSlice kExpect6[] = {{'f', 0, 500}, {'a', 500, 1500}, {'f', 2000, 8000}};
constexpr IntSlice kSteps7[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'f', 500, 1000}};
constexpr IntSlice kExpect7[] = {{'f', 0, 1500}, {'a', 1500, 1500}, {'f', 3000, 7000}};
constexpr IntSlice kSteps8[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'a', 500, 1000}};
constexpr IntSlice kExpect8[] = {{'f', 0, 500}, {'a', 500, 2500}, {'f', 3000, 7000}};
constexpr IntSlice kSteps9[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'a', 500, 4000}};
constexpr IntSlice kExpect9[] = {{'f', 0, 500}, {'a', 500, 4000}, {'f', 4500, 5500}};
constexpr IntSlice kSteps10[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'f', 500, 4000}};
constexpr IntSlice kExpect10[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps11[] = {{'f', 0, 10000}, {'f', 1000, 1000}};
constexpr IntSlice kExpect11[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps12[] = {{'f', 0, 10000}, {'f', 9000, 1000}};
constexpr IntSlice kExpect12[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps13[] = {{'f', 1000, 1000}, {'f', 500, 500}};
constexpr IntSlice kExpect13[] = {{'f', 500, 1500}};
constexpr IntSlice kSteps14[] = {{'f', 1000, 1000}, {'a', 500, 500}};
constexpr IntSlice kExpect14[] = {{'a', 500, 500}, {'f', 1000, 1000}};
constexpr IntSlice kSteps15[] = {{'f', 1000, 1000}, {'f', 100, 100}};
constexpr IntSlice kExpect15[] = {{'f', 100, 100}, {'f', 1000, 1000}};
constexpr IntSlice kSteps16[] = {{'f', 1000, 1000}, {'a', 100, 100}};
constexpr IntSlice kExpect16[] = {{'a', 100, 100}, {'f', 1000, 1000}};

#define KELLIB_SCENARIO(name, n)                                                         \
  IntScenario {                                                                          \
    name, kSteps##n, static_cast<int>(std::size(kSteps##n)), kExpect##n,                 \
        static_cast<int>(std::size(kExpect##n))                                          \
  }

const IntScenario kIntScenarios[] = {
    KELLIB_SCENARIO("test1", 1),   KELLIB_SCENARIO("test2", 2),   KELLIB_SCENARIO("test3", 3),
    KELLIB_SCENARIO("test4", 4),   KELLIB_SCENARIO("test5", 5),   KELLIB_SCENARIO("test6", 6),
    KELLIB_SCENARIO("test7", 7),   KELLIB_SCENARIO("test8", 8),   KELLIB_SCENARIO("test9", 9),
    KELLIB_SCENARIO("test10", 10), KELLIB_SCENARIO("test11", 11), KELLIB_SCENARIO("test12", 12),
    KELLIB_SCENARIO("test13", 13), KELLIB_SCENARIO("test14", 14), KELLIB_SCENARIO("test15", 15),
    KELLIB_SCENARIO("test16", 16),
};

#undef KELLIB_SCENARIO

void PrintSummary(const int* testCounters) {
  if (testCounters[1] == 0)
    std::printf("\n     Success: All %d tests passed\n\n", testCounters[0]);
  else
    std::printf("\n     %d test(s) passed, %d test(s) FAILED\n\n", testCounters[0],
                testCounters[1]);
}

}  // namespace

template <>
bool FreeSpaceT<std::int64_t, char>::RunSelfTest() {
  int testCounters[2] = {0, 0};
  for (const IntScenario& sc : kIntScenarios) {
    Clear();
    if (bDoDebug) std::printf("****************** %s ******************\n", sc.name);
    for (int t = 0; t < sc.nSteps; ++t) {
      specifySlice(sc.steps[t].type, sc.steps[t].pos, sc.steps[t].size);
      if (bDoDebug) printMap();
    }
    CheckMap(sc.name, sc.expected, sc.nExpected, testCounters);
  }
  if (bDoDebug) PrintSummary(testCounters);
  return testCounters[1] == 0;
}

template <>
bool FreeSpaceT<double, StringBase<char>>::RunSelfTest() {
  int testCounters[2] = {0, 0};
  const StringBase<char> l2("L2"), m0("M0"), s1("S1");
  const HeightMapSlice steps[] = {{l2, 0, 8.6}, {m0, 8.6, 63.6}, {s1, 9, 10}, {s1, 10, 11}};
  const HeightMapSlice expected[] = {{l2, 0, 8.6}, {m0, 8.6, 0.4}, {s1, 9, 12}, {m0, 21, 51.2}};
  RunTest("test1", steps, static_cast<int>(std::size(steps)));
  CheckMap("test1", expected, static_cast<int>(std::size(expected)), testCounters);
  if (bDoDebug) PrintSummary(testCounters);
  return testCounters[1] == 0;
}

}  // namespace KelLib
