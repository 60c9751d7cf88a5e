// Embedded resources: per-module tables, exact bytes, look-up by handle, string tables.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/resource_module.h"

namespace pw::platform {
namespace {

// A literal's bytes, inner NULs included, without the literal's own final NUL.
template <std::size_t N>
std::vector<std::byte> Bytes(const char (&text)[N]) {
  std::vector<std::byte> out(N - 1);
  std::memcpy(out.data(), text, N - 1);
  return out;
}

std::vector<std::byte> Copy(std::span<const std::byte> span) { return {span.begin(), span.end()}; }

// The files under tests/data, as the build embedded them.
const std::vector<std::byte> kAlphaXml = Bytes("\xff\xfe<\0A\0/\0>\0\0\0alpha\0\x01\x02\0");
const std::vector<std::byte> kBetaXml = Bytes("beta\0\0\xff\xfe different bytes\n");
const std::vector<std::byte> kProgramXml = Bytes("\0program\0resource\0");

struct Library {
  explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <typename F>
  F* Function(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
  void* handle;
};

TEST(ResourceModuleTest, ProgramFindsItsOwnBytesExactlyWithTrailingNul) {
  const auto xml = ResourceModule::Self().Find(kXmlResource, 110);
  ASSERT_TRUE(xml.has_value());
  EXPECT_EQ(Copy(*xml), kProgramXml);
  EXPECT_EQ(xml->data()[xml->size()], std::byte{0});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(xml->data()) % 16, 0u);

  // Type names compare without regard to case; the script was embedded as "registry".
  const auto script = ResourceModule::Self().Find(ResourceType::Named("Registry"), 101);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(script->data()), 6), "HKCR\r\n");
}

TEST(ResourceModuleTest, MissingTypeOrNumberIsNotFound) {
  const ResourceModule self = ResourceModule::Self();
  EXPECT_FALSE(self.Find(kXmlResource, 120).has_value());
  EXPECT_FALSE(self.Find(ResourceType::Named("XM"), 110).has_value());
  EXPECT_FALSE(self.Find(ResourceType::Named("XMLX"), 110).has_value());
  EXPECT_FALSE(self.Find(kTypeLibResource, 101).has_value());
  // A named type never matches a numbered one of the same number.
  EXPECT_FALSE(self.Find(ResourceType::Number(0), 110).has_value());
}

TEST(ResourceModuleTest, EachModuleHasItsOwnTableUnderTheSameNumbers) {
  Library alpha(PW_RESOURCE_TEST_ALPHA);
  Library beta(PW_RESOURCE_TEST_BETA);
  ASSERT_NE(alpha.handle, nullptr) << dlerror();
  ASSERT_NE(beta.handle, nullptr) << dlerror();

  // From outside, through the handles.
  const auto alpha_module = ResourceModule::FromHandle(alpha.handle);
  const auto beta_module = ResourceModule::FromHandle(beta.handle);
  ASSERT_TRUE(alpha_module.has_value());
  ASSERT_TRUE(beta_module.has_value());
  EXPECT_EQ(Copy(*alpha_module->Find(kXmlResource, 110)), kAlphaXml);
  EXPECT_EQ(Copy(*beta_module->Find(kXmlResource, 110)), kBetaXml);

  // From inside: each module's own code finds its own bytes, not the program's.
  using OwnXml = bool(const std::byte**, std::size_t*);
  for (const auto& [library, expected] : {std::pair{&alpha, &kAlphaXml}, std::pair{&beta, &kBetaXml}}) {
    auto* own = library->Function<OwnXml>("PwTestModuleOwnXml");
    ASSERT_NE(own, nullptr);
    const std::byte* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(own(&data, &size));
    EXPECT_EQ(std::vector<std::byte>(data, data + size), *expected);
  }

  // And the program still sees its own.
  EXPECT_EQ(Copy(*ResourceModule::Self().Find(kXmlResource, 110)), kProgramXml);
}

TEST(ResourceModuleTest, EmptyFileIsFoundAsEmpty) {
  Library alpha(PW_RESOURCE_TEST_ALPHA);
  ASSERT_NE(alpha.handle, nullptr) << dlerror();
  const auto bitmap = ResourceModule::FromHandle(alpha.handle)->Find(kBitmapResource, 201);
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(bitmap->size(), 0u);
  EXPECT_EQ(bitmap->data()[0], std::byte{0});
}

TEST(ResourceModuleTest, ModuleWithoutResourcesNeverPassesOffItsDependencysTable) {
  Library plain(PW_RESOURCE_TEST_PLAIN);
  ASSERT_NE(plain.handle, nullptr) << dlerror();
  // plain links beta, whose exported table dlsym finds through plain's handle.
  ASSERT_NE(dlsym(plain.handle, "PwModuleResourceTable"), nullptr);
  EXPECT_FALSE(ResourceModule::FromHandle(plain.handle).has_value());

  using OwnXml = bool(const std::byte**, std::size_t*);
  const std::byte* data = nullptr;
  std::size_t size = 0;
  EXPECT_FALSE(plain.Function<OwnXml>("PwTestModuleOwnXml")(&data, &size));
}

TEST(ResourceModuleTest, HandlesWithoutATableGiveNothing) {
  EXPECT_FALSE(ResourceModule::FromHandle(nullptr).has_value());
  // The program exports no table: it reaches its resources through Self().
  void* program = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(ResourceModule::FromHandle(program).has_value());
  dlclose(program);
}

TEST(ResourceModuleTest, StringTableGivesUtf16TextsAsWritten) {
  const ResourceModule self = ResourceModule::Self();
  const struct {
    std::uint32_t id;
    std::optional<std::u16string> text;
  } cases[] = {
      {100, u"Test program"},
      {0, u"zero"},
      {65535, u"last"},
      {200, u""},                                          // empty text
      {201, u"  tab\tinside, \u00e9t\u00e9 \u20ac \U0001F600 "},  // kept as it stands
      {128, u"no line end"},
      {300, std::nullopt},                                  // commented out
      {101, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(self.LoadString(c.id), c.text) << c.id;
  }
}

TEST(ResourceModuleTest, StringTablesAreSeparateAndAMalformedOneAnswersNothing) {
  Library alpha(PW_RESOURCE_TEST_ALPHA);
  Library beta(PW_RESOURCE_TEST_BETA);
  ASSERT_NE(alpha.handle, nullptr) << dlerror();
  ASSERT_NE(beta.handle, nullptr) << dlerror();
  const auto alpha_module = ResourceModule::FromHandle(alpha.handle);
  EXPECT_EQ(alpha_module->LoadString(100), u"Alpha module");
  EXPECT_EQ(alpha_module->LoadString(4750), u"\\VEVEVEZ\\SCANDRV\\PW5150\\PW5150.dll");
  EXPECT_EQ(ResourceModule::Self().LoadString(100), u"Test program");
  // beta's table has a line without a number: even its good line is refused.
  EXPECT_FALSE(ResourceModule::FromHandle(beta.handle)->LoadString(100).has_value());
}

}  // namespace
}  // namespace pw::platform
