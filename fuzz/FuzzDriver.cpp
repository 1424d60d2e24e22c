// A plain random driver for the fuzz targets where libFuzzer is not
// available (GCC builds, and the corpus replay in the test suite). It takes
// the libFuzzer flags that matter here:
//   target [-runs=N] [-max_total_time=S] [-seed=N] [corpus dir or file ...]
// It runs every corpus input, then mutated copies of them (byte flips,
// inserts, erases, splices and fresh random inputs) until N runs or S
// seconds. A crashing input is written to crash-<run number> in the working
// directory before the process dies.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input being run, for the crash handler.
const Bytes* current = nullptr;
char crashPath[64] = "crash-input";

extern "C" void WriteCrashInput(int signal) {
  if (current != nullptr) {
    const int fd = ::open(crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      if (!current->empty()) {
        [[maybe_unused]] const ssize_t written = ::write(fd, current->data(), current->size());
      }
      ::close(fd);
    }
    static const char note[] = "fuzz driver: input written to the crash file\n";
    [[maybe_unused]] const ssize_t shown = ::write(2, note, sizeof note - 1);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Run(const Bytes& input, std::uint64_t run) {
  std::snprintf(crashPath, sizeof crashPath, "crash-%llu", static_cast<unsigned long long>(run));
  current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  current = nullptr;
}

void Load(const std::filesystem::path& path, std::vector<Bytes>& corpus) {
  if (std::filesystem::is_directory(path)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // the same order on every machine
    for (const auto& f : files) Load(f, corpus);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Mutate(const std::vector<Bytes>& corpus, std::mt19937_64& random) {
  std::uniform_int_distribution<int> pick(0, 9);
  Bytes out;
  if (!corpus.empty() && pick(random) != 0)
    out = corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(random)];
  const int edits = 1 + pick(random);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at =
        out.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, out.size() - 1)(random);
    const auto byte = static_cast<std::uint8_t>(random());
    switch (pick(random)) {
      case 0:
      case 1:
      case 2:
        if (!out.empty()) out[at] = byte;
        break;
      case 3:
        if (!out.empty()) out[at] ^= static_cast<std::uint8_t>(1u << (byte % 8));
        break;
      case 4:
      case 5:
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), byte);
        break;
      case 6:
        if (!out.empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 7:
        if (!corpus.empty()) {  // splice in a piece of another input
          const Bytes& other =
              corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(random)];
          if (!other.empty()) {
            const std::size_t from =
                std::uniform_int_distribution<std::size_t>(0, other.size() - 1)(random);
            const std::size_t n = std::min<std::size_t>(other.size() - from, 16);
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(at, out.size())),
                       other.begin() + static_cast<std::ptrdiff_t>(from),
                       other.begin() + static_cast<std::ptrdiff_t>(from + n));
          }
        }
        break;
      default:
        for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(random()));
        break;
    }
  }
  if (out.size() > 4096) out.resize(4096);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t runs = 10000;
  bool runsGiven = false;
  double seconds = 0;
  std::uint64_t seed = 1;
  std::vector<Bytes> corpus;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::strtoull(arg.c_str() + 6, nullptr, 10);
      runsGiven = true;
    } else if (arg.rfind("-max_total_time=", 0) == 0) {
      seconds = std::strtod(arg.c_str() + 16, nullptr);
    } else if (arg.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
    } else if (arg.rfind("-", 0) == 0) {
      // other libFuzzer flags mean nothing here
    } else {
      Load(arg, corpus);
    }
  }
  if (seconds > 0 && !runsGiven) runs = UINT64_MAX;
  for (int s : {SIGABRT, SIGSEGV, SIGFPE, SIGILL, SIGBUS}) std::signal(s, WriteCrashInput);

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::uint64_t done = 0;
  for (const Bytes& input : corpus) Run(input, done++);
  std::mt19937_64 random(seed);
  while (done < runs && (seconds <= 0 || elapsed() < seconds)) Run(Mutate(corpus, random), done++);
  std::printf("Done %llu runs in %.0f second(s)\n", static_cast<unsigned long long>(done),
              elapsed());
  return 0;
}
