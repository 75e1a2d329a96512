// The help files carry an anchor for every help context the program passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& name) {
  const char* source = std::getenv("MARGINO_TEST_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/config/help/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpFiles, EveryContextHasItsAnchorInBothLanguages) {
  std::vector<int> contexts = {10, 94, 95, 96, 97, 98, 99, 100, 101, 102};
  for (int id : {101, 102, 103, 112, 113, 402, 403, 404, 405, 406,
                 407, 408, 409, 410, 411, 412, 413, 414, 415, 416})
    contexts.push_back(200 * 1000 + id);
  for (int id : {101, 102, 301, 302, 303, 304, 402, 408, 409, 410, 411, 412, 415, 416})
    contexts.push_back(300 * 1000 + id);
  for (const char* file : {"marginos20000.html", "marginos30000.html"}) {
    SCOPED_TRACE(file);
    std::string html = Read(file);
    ASSERT_FALSE(html.empty());
    for (int context : contexts)
      EXPECT_NE(html.find("id=\"context-" + std::to_string(context) + "\""), std::string::npos)
          << context;
  }
}

}  // namespace
