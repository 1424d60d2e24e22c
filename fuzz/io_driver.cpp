// A plain mutation driver for io_readers where libFuzzer is not used:
//   io_fuzz_readers [-runs=N] [-seed=N] corpus-dir
// Runs every corpus file, then N mutated copies (byte flips, truncations,
// inserted bytes, repeated slices). A crash stops the process under the
// sanitizers; the last input is in io_fuzz_last_input for replay.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Replays inputs through the fuzz target in one process, first the corpus as loaded and then
// edited copies of it. main fills the corpus, Mutate edits a copy, and RunOne saves each input
// before handing it to the target. One generator, seeded once, drives both the choice of input and
// its edits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
using Bytes = std::vector<std::uint8_t>;

void Keep(const Bytes& b) {
  std::ofstream f("io_fuzz_last_input", std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void RunOne(const Bytes& b) {
  // Must come first: the stream closes when Keep returns, so the file is complete before the
  // target can stop the process.
  Keep(b);
  LLVMFuzzerTestOneInput(b.data(), b.size());
}

// Edits start at index 1, so a non-empty input keeps its first byte, which selects the reader.
Bytes Mutate(Bytes b, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // Taken afresh for each edit, since the previous one may have changed the size.
    const std::size_t n = b.size();
    switch (rng() % 5) {
      case 0:
        if (n > 1) b[1 + rng() % (n - 1)] = static_cast<std::uint8_t>(rng());
        break;
      case 1:
        if (n > 1) b.resize(1 + rng() % (n - 1));
        break;
      case 2: {
        const char* tokens[] = {"(", ")", ",", "nan", "1e999", "-", "9999999999", "\n", "[", "{", "EMPTY", " 90\n"};
        const std::string t = tokens[rng() % (sizeof tokens / sizeof tokens[0])];
        b.insert(b.begin() + static_cast<long>(n > 1 ? 1 + rng() % n : n), t.begin(), t.end());
        break;
      }
      case 3:
        if (n > 2) {
          // With n = 10 and from = 7, len is 1 to 3, so the slice never passes the end.
          const std::size_t from = 1 + rng() % (n - 1), len = 1 + rng() % std::min<std::size_t>(64, n - from);
          // A separate copy is needed because a vector cannot insert a range of its own elements.
          Bytes slice(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + len));
          b.insert(b.begin() + static_cast<long>(from), slice.begin(), slice.end());
        }
        break;
      case 4:
        if (n > 1) b[1 + rng() % (n - 1)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
    }
  }
  return b;
}
}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  unsigned seed = 1;
  std::vector<Bytes> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-runs=", 0) == 0) runs = std::stol(a.substr(6));
    else if (a.rfind("-seed=", 0) == 0) seed = static_cast<unsigned>(std::stoul(a.substr(6)));
    else if (std::filesystem::is_directory(a)) {
      for (const auto& e : std::filesystem::directory_iterator(a)) {
        std::ifstream f(e.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      }
    } else {
      std::ifstream f(a, std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
  }
  // One zero byte keeps the modulo by corpus.size() below from dividing by zero.
  if (corpus.empty()) corpus.push_back({0});
  for (const auto& c : corpus) RunOne(c);
  std::mt19937 rng(seed);
  for (long r = 0; r < runs; ++r) RunOne(Mutate(corpus[rng() % corpus.size()], rng));
  std::printf("io_fuzz_readers: %zu corpus inputs, %ld mutations, no failure\n", corpus.size(), runs);
  return 0;
}
