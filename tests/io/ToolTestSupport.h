#pragma once
// Shared by the tests of the kellib tool: running it on scratch files and
// checking a table of command lines against their exit status and output.
#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IoTest {

// The tool's stdout (and stderr unless withStderr is false) for `args`.
inline std::string Tool(const std::string& args, int* status, bool withStderr = true) {
  std::string out;
  *status = Run(std::string(KELLIB_TOOL) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null"), &out);
  return out;
}

// A scratch file's path, quoted for the shell.
inline std::string P(const std::string& name) { return Quote(Scratch(name).string()); }

struct ToolCase {
  std::string args;
  int status;
  const char* output;  // must appear in stdout + stderr
};

inline void ExpectToolCases(const std::vector<ToolCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    const std::string out = Tool(c.args, &status);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
  }
}

}  // namespace IoTest
