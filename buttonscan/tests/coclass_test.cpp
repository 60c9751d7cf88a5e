// Scanner_PW5150 through the module's exports: registration dumps, IHardwareInterface's answers, aggregation and the pictures.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/server_exports.h"
#include "platform/com/task_memory.h"
#include "platform/dylib/library.h"
#include "platform/registry/key.h"
#include "platform/resources/resource_module.h"
#include "platform/text.h"
#include "qppw5150/hardware_interface.h"
#include "support/util/file_version.h"

namespace pw::qppw5150 {
namespace {

using com::HRESULT;
using InstallFunction = HRESULT(PW_STDCALL*)(std::int32_t, const char16_t*);
using RegisterFunction = HRESULT(PW_STDCALL*)();

// Loads the module under test once per object and reaches each entry point through its exported
// name. library_ stays open for the Module's lifetime, and the tests declare their interface
// pointers after the Module so those pointers are released first.
class Module {
 public:
  // QPPW5150_LIBRARY is the path of the built module; the same macro feeds the version test and
  // the %MODULE% substitution in DumpClasses.
  Module() : library_(dylib::Library::Open(QPPW5150_LIBRARY)) {}
  HRESULT Register() { return library_.Function<RegisterFunction>("DllRegisterServer")(); }
  HRESULT Unregister() { return library_.Function<RegisterFunction>("DllUnregisterServer")(); }
  // The bool becomes DllInstall's first argument as 1 or 0, and the command line passes through
  // untouched, which lets the user-install test try both "userx" and "USER".
  HRESULT Install(bool install, const char16_t* line) {
    return library_.Function<InstallFunction>("DllInstall")(install ? 1 : 0, line);
  }
  com::ComPtr<com::IClassFactory> Factory() {
    void* object = nullptr;
    // The HRESULT of DllGetClassObject is not checked: on failure object stays nullptr and the
    // returned ComPtr is empty, which callers of Factory test with ASSERT_TRUE.
    library_.Function<com::DllGetClassObjectFunction>(com::kDllGetClassObjectName)(
        kClsidScanner_PW5150, com::IClassFactory::kIid, &object);
    return com::ComPtr<com::IClassFactory>::TakeOwnership(static_cast<com::IClassFactory*>(object));
  }
  com::ComPtr<IHardwareInterface> Create() {
    void* object = nullptr;
    // Asks the factory for an unaggregated instance (null outer) exposing IHardwareInterface; any
    // result other than S_OK yields an empty pointer, and the temporary factory ComPtr is released
    // when this statement ends.
    if (Factory()->CreateInstance(nullptr, IHardwareInterface::kIid, &object) != com::S_OK) return {};
    return com::ComPtr<IHardwareInterface>::TakeOwnership(static_cast<IHardwareInterface*>(object));
  }

 private:
  dylib::Library library_;
};

// Every key and value below `path`, one a line, sorted: "key\name=value".
void Dump(const registry::Key& parent, const std::string& path, const std::string& prefix, std::vector<std::string>& out) {
  // Opens path relative to parent; a missing key returns without adding lines, so keys absent from
  // the registry simply drop out of the dump.
  registry::Key key;
  if (key.Open(parent, path) != 0) return;
  std::u16string name;
  // Values are enumerated by index until EnumValue reports non-zero; the default value has an
  // empty name, which is where the golden lines ending in "\=value" come from.
  for (std::uint32_t i = 0; key.EnumValue(i, name) == 0; ++i) {
    std::u16string text;
    std::uint32_t dword = 0;
    // A string value is tried first, then a DWORD printed in decimal; any other value type shows
    // as "?".
    std::string value = key.GetString(name, text) == 0 ? *platform::Utf16ToUtf8(text)
                        : key.GetDword(name, dword) == 0 ? std::to_string(dword)
                                                          : "?";
    out.push_back(prefix + path + "\\" + *platform::Utf16ToUtf8(name) + "=" + value);
  }
  // The key's own line follows its values, but DumpClasses sorts everything afterwards, so this
  // order never reaches the result.
  out.push_back(prefix + path);
  for (std::uint32_t i = 0; key.EnumKey(i, name) == 0; ++i) {
    // Recurses with the subkey's name relative to the open key and extends the prefix, so every
    // line carries the full path from the dumped root.
    Dump(key, *platform::Utf16ToUtf8(name), prefix + path + "\\", out);
  }
}

std::string DumpClasses(registry::RootKey root, const char* classes) {
  registry::Key base;
  if (base.Open(registry::Key(root), classes) != 0) return "<none>";
  std::vector<std::string> lines;
  // The dumped roots are the AppID by GUID and by module name, both ProgIDs, the CLSID and the
  // TypeLib, matching the top-level keys kGolden expects.
  for (const char* path : {"AppID\\{BD2C3F9A-7690-4046-8264-F9A672EF3BBE}", "AppID\\QPPW5150.DLL",
                           "LumQP4.Hardware.PW5150", "LumQP4.Hardware.PW5150.1",
                           "CLSID\\{EC335E72-56AF-41C6-A11B-047425325AF3}",
                           "TypeLib\\{45FDCE84-1568-46FF-91D7-E5DD40630603}"}) {
    Dump(base, path, "", lines);
  }
  // Sorted bytewise, so the bare "LumQP4.Hardware.PW5150" line comes first, then the "...PW5150.1"
  // lines, then "...PW5150\=...", because '.' sorts before '\\'. kGolden is written in that same
  // order.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  const std::string module = QPPW5150_LIBRARY;
  // The full path is replaced first. The folder is a prefix of that path, so replacing the folder
  // first would leave "%DIR%/..." where "%MODULE%" is expected.
  for (std::size_t at; (at = text.find(module)) != std::string::npos;) text.replace(at, module.size(), "%MODULE%");
  // Everything before the last '/', the directory that the HELPDIR value holds.
  const std::string folder = module.substr(0, module.rfind('/'));
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "%DIR%");
  return text;
}

// Expected dump after registration. The TypeLib platform subkey is spliced in at two places:
// "win64" when pointers are 8 bytes, "win32" otherwise.
const std::string kGolden = std::string(R"(AppID\QPPW5150.DLL
AppID\QPPW5150.DLL\AppID={BD2C3F9A-7690-4046-8264-F9A672EF3BBE}
AppID\{BD2C3F9A-7690-4046-8264-F9A672EF3BBE}
AppID\{BD2C3F9A-7690-4046-8264-F9A672EF3BBE}\=QPPW5150
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\=Scanner_PW5150 Class
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\Implemented Categories
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\Implemented Categories\{7E8EE208-5384-4BCF-8DA0-5F4ECA43D2A0}
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\InprocServer32
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\InprocServer32\=%MODULE%
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\InprocServer32\ThreadingModel=Apartment
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\ProgID
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\ProgID\=LumQP4.Hardware.PW5150.1
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\TypeLib
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\TypeLib\={45FDCE84-1568-46FF-91D7-E5DD40630603}
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\VersionIndependentProgID
CLSID\{EC335E72-56AF-41C6-A11B-047425325AF3}\VersionIndependentProgID\=LumQP4.Hardware.PW5150
LumQP4.Hardware.PW5150
LumQP4.Hardware.PW5150.1
LumQP4.Hardware.PW5150.1\=Scanner_PW5150 Class
LumQP4.Hardware.PW5150.1\CLSID
LumQP4.Hardware.PW5150.1\CLSID\={EC335E72-56AF-41C6-A11B-047425325AF3}
LumQP4.Hardware.PW5150\=Scanner_PW5150 Class
LumQP4.Hardware.PW5150\CLSID
LumQP4.Hardware.PW5150\CLSID\={EC335E72-56AF-41C6-A11B-047425325AF3}
LumQP4.Hardware.PW5150\CurVer
LumQP4.Hardware.PW5150\CurVer\=LumQP4.Hardware.PW5150.1
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\0
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\0\)") +
                            (sizeof(void*) == 8 ? "win64" : "win32") + R"(
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\0\)" + (sizeof(void*) == 8 ? "win64" : "win32") + R"(\=%MODULE%
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\=PW5150QP4HAL 1.0 Type Library
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\FLAGS
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\FLAGS\=0
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\HELPDIR
TypeLib\{45FDCE84-1568-46FF-91D7-E5DD40630603}\1.0\HELPDIR\=%DIR%
)";

// Registers the module, compares HKEY_CLASSES_ROOT with kGolden, checks that the CLSID is absent
// from the other registry view, then unregisters.
TEST(CoclassRegistrationTest, MachineWideInThisWidthsViewAndUnregistrationKeepsTheAppId) {
  Module module;
  ASSERT_EQ(module.Register(), com::S_OK);
  EXPECT_EQ(DumpClasses(registry::HKEY_CLASSES_ROOT, ""), kGolden);
  // A 32-bit process registers in the 32-bit view, a 64-bit one in the 64-bit view.
  const std::uint32_t other_view = sizeof(void*) == 8 ? registry::KEY_WOW64_32KEY : registry::KEY_WOW64_64KEY;
  registry::Key key;
  // A non-zero open result means the CLSID key is not present in the opposite-width view.
  EXPECT_NE(key.Open(registry::Key(registry::HKEY_LOCAL_MACHINE),
                     u"Software\\Classes\\CLSID\\{EC335E72-56AF-41C6-A11B-047425325AF3}",
                     registry::KEY_READ | other_view),
            0u);
  ASSERT_EQ(module.Unregister(), com::S_OK);
  // After unregistration only the AppID-by-GUID key with its default value and the bare TypeLib
  // key remain; the ProgIDs, the CLSID and AppID\QPPW5150.DLL are gone.
  EXPECT_EQ(DumpClasses(registry::HKEY_CLASSES_ROOT, ""),
            "AppID\\{BD2C3F9A-7690-4046-8264-F9A672EF3BBE}\n"
            "AppID\\{BD2C3F9A-7690-4046-8264-F9A672EF3BBE}\\=QPPW5150\n"
            "TypeLib\\{45FDCE84-1568-46FF-91D7-E5DD40630603}\n");
}

// "userx" returns S_OK yet must leave HKEY_CURRENT_USER\Software\Classes empty or absent, while
// "USER" in capitals writes the full golden tree there. The inner block closes the library before
// the test ends.
TEST(CoclassRegistrationTest, InstallForTheUserOnlyWithTheExactWord) {
  {
    Module module;
    ASSERT_EQ(module.Install(true, u"userx"), com::S_OK);
    const std::string user = DumpClasses(registry::HKEY_CURRENT_USER, "Software\\Classes");
    EXPECT_TRUE(user == "" || user == "<none>") << user;
    // Install(false, "") undoes the previous call before the per-user attempt.
    ASSERT_EQ(module.Install(false, u""), com::S_OK);
    ASSERT_EQ(module.Install(true, u"USER"), com::S_OK);
    EXPECT_EQ(DumpClasses(registry::HKEY_CURRENT_USER, "Software\\Classes"), kGolden);
  }
}

TEST(CoclassTest, HardwareInterfaceAnswers) {
  Module module;
  const auto scanner = module.Create();
  ASSERT_TRUE(scanner);
  // One entry per string getter: its label for failure messages, a pointer to the member function
  // and the expected text.
  struct Text {
    const char* what;
    HRESULT (IHardwareInterface::*get)(com::BSTR*);
    const char16_t* value;
  };
  // "DUPLEX:SIMPLEX:" followed by F01 through F99, separated by commas. For example, n = 7 gives
  // digits '0','7' and so "F07", and n = 42 gives "F42"; only the first entry has no leading
  // comma.
  std::u16string events = u"DUPLEX:SIMPLEX:";
  for (int n = 1; n <= 99; ++n) {
    events += (n > 1 ? u",F" : u"F");
    events += static_cast<char16_t>(u'0' + n / 10);
    events += static_cast<char16_t>(u'0' + n % 10);
  }
  const Text texts[] = {
      {"FriendlyName", &IHardwareInterface::get_FriendlyName, u"Quillon Pagewell 5150"},
      {"EventNames", &IHardwareInterface::get_EventNames, events.c_str()},
      {"SupportedResolutions", &IHardwareInterface::get_SupportedResolutions, u"100,150,200,300,400,500,600"},
      {"SupportedImageCaps", &IHardwareInterface::get_SupportedImageCaps,
       u"DUPLEX,MOIRE,INVERT,MULTITWAIN,CUSTOMDSDATA,CHANNELID,MULTISCANNER,FLIPBACKSIDE"},
      {"ShortName", &IHardwareInterface::get_ShortName, u"PW 5150"},
  };
  for (const Text& t : texts) {
    com::BSTR text = nullptr;
    EXPECT_EQ(((*scanner).*t.get)(&text), com::S_OK) << t.what;
    // The length comes from SysStringLen, so the comparison covers the whole BSTR instead of
    // stopping at the first zero.
    EXPECT_EQ(std::u16string(text, com::SysStringLen(text)), t.value) << t.what;
    com::SysFreeString(text);
    // Each string getter must refuse a null out-pointer with E_POINTER.
    EXPECT_EQ(((*scanner).*t.get)(nullptr), com::E_POINTER) << t.what;
  }
  std::int32_t value = -1;
  com::BSTR text = nullptr;
  // The ISIS getters are unimplemented, and value keeps its -1, so the failing call writes
  // nothing.
  EXPECT_EQ(scanner->get_HasISISSupport(&value), com::E_NOTIMPL);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(scanner->get_ISISDriverName(&text), com::E_NOTIMPL);
  EXPECT_EQ(scanner->get_HasMFButton(&value), com::S_OK);
  EXPECT_EQ(value, 1);
  std::int16_t count = 0;
  EXPECT_EQ(scanner->get_EventCount(&count), com::S_OK);
  EXPECT_EQ(count, 99);
  com::GUID guid{};
  // GetInterface and GetDevicePoperties both hand back the coclass's own CLSID.
  EXPECT_EQ(scanner->GetInterface(&guid), com::S_OK);
  EXPECT_EQ(guid, kClsidScanner_PW5150);
  guid = {};
  EXPECT_EQ(scanner->GetDevicePoperties(&guid), com::S_OK);
  EXPECT_EQ(guid, kClsidScanner_PW5150);
  // With no error recorded, GetLastError gives code 0 and a null string; a null in either
  // out-pointer yields E_POINTER.
  EXPECT_EQ(scanner->GetLastError(&value, &text), com::S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(scanner->GetLastError(nullptr, &text), com::E_POINTER);
  EXPECT_EQ(scanner->GetLastError(&value, nullptr), com::E_POINTER);
  _QPSCANINFO* defaults = nullptr;
  // The record comes from task memory, so the test frees it with CoTaskMemFree after reading four
  // fields.
  ASSERT_EQ(scanner->GetDefaults(&defaults), com::S_OK);
  EXPECT_EQ(defaults->SupportedDataTypes, 0x28202807);
  EXPECT_EQ(defaults->WidthBytes, 213);
  EXPECT_EQ(defaults->MaxBufferSize, 64000);
  EXPECT_EQ(defaults->Window.yExtent, 2200);
  com::CoTaskMemFree(defaults);
  // Unary + turns each captureless lambda into a plain function pointer, which gives the
  // initializer list a single element type. Every call passes null where an out-pointer is
  // required.
  for (auto null_call : {+[](IHardwareInterface& s) { return s.get_EventCount(nullptr); },
                         +[](IHardwareInterface& s) { return s.get_HasMFButton(nullptr); },
                         +[](IHardwareInterface& s) { return s.GetInterface(nullptr); },
                         +[](IHardwareInterface& s) { return s.GetDefaults(nullptr); },
                         +[](IHardwareInterface& s) { return s.IsInstalled(nullptr); },
                         +[](IHardwareInterface& s) { return s.ScanCommand(QPSCAN_GETMINWIDTH, nullptr, nullptr); },
                         +[](IHardwareInterface& s) { return s.Scan(QPSCAN_SCAN, nullptr, 0, nullptr, nullptr); }}) {
    EXPECT_EQ(null_call(*scanner), com::E_POINTER);
  }
  // IUnknown and IHardwareInterface only.
  void* object = nullptr;
  // The object answers IUnknown but not the class factory's interface; the reference taken by the
  // successful query is released at once.
  EXPECT_EQ(scanner->QueryInterface(com::IClassFactory::kIid, &object), com::E_NOINTERFACE);
  EXPECT_EQ(scanner->QueryInterface(com::IUnknown::kIid, &object), com::S_OK);
  static_cast<com::IUnknown*>(object)->Release();
}

// An outer object that counts what reaches it.
struct Outer : com::IUnknown {
  // refs starts at 1 for the test's own stack object. AddRef and Release only count and never
  // delete, so the stack object is never freed through them.
  int refs = 1;
  // Refuses every interface, so any query the inner object forwards here returns E_NOINTERFACE.
  HRESULT QueryInterface(const com::IID&, void**) override { return com::E_NOINTERFACE; }
  com::ULONG AddRef() override { return static_cast<com::ULONG>(++refs); }
  com::ULONG Release() override { return static_cast<com::ULONG>(--refs); }
};

TEST(CoclassTest, CarriesItsFileVersionAndVersionBlock) {
  // The version string is read from the file itself, before the library is opened.
  EXPECT_EQ(support::GetFileVersionString(QPPW5150_LIBRARY), "5, 1, 216, 1264");
  void* handle = ::dlopen(QPPW5150_LIBRARY, RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  const auto module = platform::ResourceModule::FromHandle(handle);
  ASSERT_TRUE(module);
  // Looks up resource type 16, the version resource, with id 1; the test expects its bytes to be
  // "key=value" lines and compares them as plain text.
  const auto block = module->Find(platform::ResourceType::Number(16), 1);
  ASSERT_TRUE(block);
  const std::string text(reinterpret_cast<const char*>(block->data()), block->size());
  EXPECT_EQ(text,
            "FileVersion=5, 1, 216, 1264\n"
            "ProductVersion=5.1.2.0\n"
            "FileDescription=Quillon Pagewell 5150 QP4 HAL\n"
            "ProductName=Quillon Pagewell 5150 Scanner Driver\n"
            "InternalName=QPPW5150.dll\n"
            "OriginalFilename=QPPW5150.dll\n");
  ::dlclose(handle);
}

TEST(CoclassTest, LivesInsideAnAggregate) {
  Module module;
  const auto factory = module.Factory();
  ASSERT_TRUE(factory);
  Outer outer;
  void* object = nullptr;
  // An aggregated object may only be asked for IUnknown, so requesting IHardwareInterface with an
  // outer object gives CLASS_E_NOAGGREGATION.
  EXPECT_EQ(factory->CreateInstance(&outer, IHardwareInterface::kIid, &object), com::CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, com::IUnknown::kIid, &object), com::S_OK);
  auto* inner = static_cast<com::IUnknown*>(object);
  void* itf = nullptr;
  // Querying the inner IUnknown hands out an interface whose AddRef goes to the outer object,
  // raising refs from 1 to 2.
  ASSERT_EQ(inner->QueryInterface(IHardwareInterface::kIid, &itf), com::S_OK);
  EXPECT_EQ(outer.refs, 2) << "the interface's reference belongs to the outer object";
  auto* scanner = static_cast<IHardwareInterface*>(itf);
  // The interface's QueryInterface goes to the outer object.
  void* other = nullptr;
  // The interface's QueryInterface is delegated to Outer, which refuses everything.
  EXPECT_EQ(scanner->QueryInterface(IHardwareInterface::kIid, &other), com::E_NOINTERFACE);
  std::int16_t count = 0;
  EXPECT_EQ(scanner->get_EventCount(&count), com::S_OK);
  // Release on the interface also reaches the outer object, which takes refs back to 1.
  scanner->Release();
  EXPECT_EQ(outer.refs, 1);
  // The inner IUnknown drops its own last reference here and reports 0.
  EXPECT_EQ(inner->Release(), 0u);
}

TEST(CoclassTest, PresentationPixels) {
  Module module;
  const auto scanner = module.Create();
  ASSERT_TRUE(scanner);
  IPicture* picture = nullptr;
  // The index is checked before the out-pointer: index 3 with a null pointer gives E_INVALIDARG,
  // while index 0 with null gives E_POINTER.
  EXPECT_EQ(scanner->GetPresentation(3, nullptr), com::E_INVALIDARG);
  EXPECT_EQ(scanner->GetPresentation(0, nullptr), com::E_POINTER);
  struct Case {
    std::uint32_t index;
    std::int32_t size;
  };
  std::vector<std::uint32_t> cells[2];
  // Cells 0 and 1 are 36 pixels square; picture 2 is 48.
  for (const Case c : {Case{0, 36}, Case{1, 36}, Case{2, 48}}) {
    ASSERT_EQ(scanner->GetPresentation(c.index, &picture), com::S_OK);
    std::int16_t type = 0;
    std::int32_t width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;
    EXPECT_EQ(picture->get_Type(&type), com::S_OK);
    EXPECT_EQ(type, com::PICTYPE_ICON);
    picture->get_Width(&width);
    picture->get_Height(&height);
    EXPECT_EQ(width, c.size);
    EXPECT_EQ(height, c.size);
    ASSERT_EQ(picture->GetPixels(&pixels), com::S_OK);
    // The corners are the white background, transparent; the middle is the scanner.
    EXPECT_EQ(pixels[0] >> 24, 0u) << c.index;
    // The top byte of each pixel is its alpha. For size 36 the last corner is index 1295 and the
    // centre is 18 * 36 + 18 = 666.
    EXPECT_EQ(pixels[c.size * c.size - 1] >> 24, 0u) << c.index;
    EXPECT_EQ(pixels[(c.size / 2) * c.size + c.size / 2] >> 24, 0xFFu) << c.index;
    // Only the two 36-pixel cells are kept, 1296 pixels each, for the comparison below.
    if (c.index < 2) cells[c.index].assign(pixels, pixels + 36 * 36);
    picture->Release();
  }
  // The second cell carries the green ring in its lower right corner.
  std::size_t green = 0;
  for (std::size_t i = 0; i < cells[1].size(); ++i) {
    // Each pixel that differs between the two cells must be opaque green in the lower-right
    // quadrant. For example, i = 700 is row 19, column 16, and would fail the column check.
    if (cells[1][i] != cells[0][i]) {
      EXPECT_EQ(cells[1][i], 0xFF00AA00u);
      EXPECT_GE(i / 36, 18u);
      EXPECT_GE(i % 36, 18u);
      ++green;
    }
  }
  // More than 20 differing pixels are required, so a stray pixel or two does not pass as the ring.
  EXPECT_GT(green, 20u);
}

}  // namespace
}  // namespace pw::qppw5150
