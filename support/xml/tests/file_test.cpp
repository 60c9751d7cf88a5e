// Parse, load and save: round trips through real files in the test's root, and failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

// Every file these tests write or load lies under the folder that the PW5150_ROOT environment
// variable names.
std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

// Reads raw bytes, so declarations, byte-order marks and encodings are compared exactly as
// written.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes the file at the end of the statement, before any later step reads
// it.
void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(XmlStoreFiles, SaveAndLoadRoundTrip) {
  // Covers a UTF-8 umlaut, escaped ampersand and angle brackets, a line break inside text and an
  // empty element. The round trip only holds if the saved text keeps these escapes and the short
  // empty-element form.
  const std::string original =
      "<Settings><Name>Sch\xC3\xA4rfe &amp; &lt;Kontrast&gt;</Name><Gamma>0x01 0x02\n0x03</Gamma>"
      "<Empty/></Settings>";
  auto store = Parsed(original);
  const std::filesystem::path file = Root() / "settings.xml";
  ASSERT_TRUE(store->Save(U(file.string()).c_str()));
  // rfind(..., 0) == 0 means the file starts with the UTF-8 declaration, even though the parsed
  // text had none.
  EXPECT_EQ(ReadAll(file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

  MSXML6StoreSTL loaded;
  ASSERT_TRUE(loaded.LoadFile(U(file.string()).c_str()));
  EXPECT_EQ(DocXml(loaded), original);
  EXPECT_EQ(ContextName(loaded), "<none>");  // a load leaves no context

  // Saving again replaces the file and keeps its permission bits.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // LoadFile leaves no context, so the relative path "Name" needs the root element as context
  // first.
  ASSERT_TRUE(loaded.SeekRootNode());
  ASSERT_TRUE(loaded.SetString(u"Name", u"neu"));
  ASSERT_TRUE(loaded.Save(U(file.string()).c_str()));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  MSXML6StoreSTL again;
  ASSERT_TRUE(again.LoadFile(U(file.string()).c_str()));
  // "neu" is three UTF-16 units, so the second save replaced the file's content instead of leaving
  // the old name.
  EXPECT_EQ(again.GetStringLength(u"/Settings/Name"), 3u);
}

TEST(XmlStoreFiles, LoadsUtf16WithByteOrderMarkAndHonoursTheDeclaredEncoding) {
  // The settings resource's form: UTF-16 little-endian, byte-order mark, no declaration.
  std::string utf16 = "\xFF\xFE";
  // Following each ASCII byte with a zero byte gives little-endian UTF-16 after the FF FE mark.
  for (const char c : std::string("<Scanner Name=\"Q\"><W>8500</W></Scanner>")) {
    utf16 += c;
    utf16 += '\0';
  }
  WriteAll(Root() / "utf16.xml", utf16);
  // Byte E4 reads as U+00E4 only if the loader follows the ISO-8859-1 declaration.
  WriteAll(Root() / "latin1.xml",
           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>Sch\xE4rfe</R>");

  MSXML6StoreSTL store;
  ASSERT_TRUE(store.LoadFile(U((Root() / "utf16.xml").string()).c_str()));
  EXPECT_EQ(store.GetInt(u"/Scanner/W", -1), 8500);
  ASSERT_TRUE(store.LoadFile(U((Root() / "latin1.xml").string()).c_str()));
  std::u16string text;
  ASSERT_TRUE(store.GetString(u"/R", text));
  EXPECT_EQ(text, u"Sch\u00E4rfe");
}

TEST(XmlStoreFiles, TextInMemoryIgnoresItsDeclaredEncoding) {
  // The text is UTF-8 with a mark but declares UTF-16. ParseXML gets the UTF-16 that U produced,
  // so the declaration is ignored and C3 A4 reads as one character.
  auto store = Parsed("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?><R>\xC3\xA4</R>");
  std::u16string text;
  ASSERT_TRUE(store->GetString(u"/R", text));
  EXPECT_EQ(text, u"\u00E4");
}

TEST(XmlStoreFiles, FailuresAreReportedAndLogged) {
  LogCapture log;
  MSXML6StoreSTL store;
  EXPECT_FALSE(store.Save(U((Root() / "x.xml").string()).c_str()));  // no document
  EXPECT_FALSE(store.LoadFile(U((Root() / "missing.xml").string()).c_str()));
  EXPECT_FALSE(store.LoadFile(U(Root().string()).c_str()));  // a folder
  EXPECT_FALSE(store.LoadFile(nullptr));
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0].rfind("MSXML6StoreSTL: Parse error in line 0: ", 0), 0u);

  ASSERT_TRUE(store.ParseXML(u"<R/>"));
  EXPECT_FALSE(store.Save(U((Root() / "no-such-folder" / "x.xml").string()).c_str()));
  const std::filesystem::path kept = Root() / "kept.xml";
  WriteAll(kept, "<Old/>");
  // Removing write permission from the folder stops a new file being made there; the old file must
  // then keep its bytes.
  ASSERT_EQ(::chmod(Root().c_str(), 0500), 0);  // the folder takes no new file
  if (::access(Root().c_str(), W_OK) != 0) {    // (root ignores the mode)
    EXPECT_FALSE(store.Save(U(kept.string()).c_str()));
    EXPECT_EQ(ReadAll(kept), "<Old/>");
  }
  // Restores write access so that later tests can create files in the folder.
  ASSERT_EQ(::chmod(Root().c_str(), 0700), 0);
}

TEST(XmlStoreFiles, MalformedTextLeavesAnEmptyDocumentAndLogsLineAndReason) {
  LogCapture log;
  auto store = Parsed("<Old/>");
  ASSERT_TRUE(store->SeekRootNode());
  // The mismatched </B> stands on the text's second line, which is the line the log must name.
  EXPECT_FALSE(store->ParseXML(u"<R>\n<A></B>\n</R>"));
  EXPECT_EQ(DocXml(*store), "<none>");
  EXPECT_EQ(ContextName(*store), "<none>");
  // The failed parse leaves a document that is empty rather than absent, since CreateNode
  // succeeds.
  EXPECT_TRUE(store->CreateNode(u"Fresh"));  // the empty document takes a root
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("MSXML6StoreSTL: Parse error in line 2: ", 0), 0u)
      << log.Lines()[0];
}

}  // namespace
}  // namespace pw::support::testing
