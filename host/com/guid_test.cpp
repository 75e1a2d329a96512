/*
 * Checks the textual GUID form both ways: GuidFromString accepts only the braced 8-4-4-4-12 hex
 * form, in either letter case, and GuidToString writes it back in upper case. MakeGuid builds a
 * constant at compile time whose fields follow the text from left to right.
 */
#include <gtest/gtest.h>

#include "platform/com.h"

namespace {

struct GuidCase {
  const char* name;
  const char* text;
  bool valid;
  const char* canonical;
};

TEST(Guid, ParsesAndFormatsRegistryForm) {
  const GuidCase cases[] = {
      {"upper", "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}", true,
       "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}"},
      {"lower", "{4b1d7e20-6c3a-4f85-9e21-7a0c3d5b8f14}", true,
       "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}"},
      {"null", "{00000000-0000-0000-0000-000000000000}", true,
       "{00000000-0000-0000-0000-000000000000}"},
      {"no braces", "4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14", false, nullptr},
      {"dash misplaced", "{4B1D7E206-C3A-4F85-9E21-7A0C3D5B8F14}", false, nullptr},
      {"bad digit", "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F1G}", false, nullptr},
      {"short", "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F1}", false, nullptr},
      {"empty", "", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = GuidFromString(c.text);
    // ASSERT stops this case before an empty optional could be dereferenced.
    ASSERT_EQ(g.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(GuidToString(*g), c.canonical);
    }
  }
}

TEST(Guid, FieldsFollowTheTextualOrder) {
  // constexpr with static_assert proves that MakeGuid and GUID equality both work in constant
  // expressions.
  constexpr GUID g = MakeGuid("{00020400-0000-0000-C000-000000000046}");
  static_assert(g == IID_IDispatch);
  EXPECT_EQ(g.Data1, 0x00020400u);
  EXPECT_EQ(g.Data4[0], 0xC0);
  EXPECT_EQ(g.Data4[7], 0x46);
  EXPECT_FALSE(g == IID_IUnknown);
}

}  // namespace
