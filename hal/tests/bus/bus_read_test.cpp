// A duplex read through the bus into the client's shared raster blocks, every byte checked; code 16's buffer comes back as a file.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "lld_interface.h"
#include "platform/com/safearray.h"
#include "in_process_service.h"
#include "local_server_activator.h"
#include "platform/dylib/search_path.h"
#include "scanner_fixture.h"

namespace pw::hal::testing {
namespace {

// Longer than the service takes to let a mapping go, however busy the machine; a wait ends as soon as it has.
constexpr auto kLongestWait = std::chrono::seconds(60);

class BusReadTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    ASSERT_TRUE(dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER}));
    service_ = std::make_unique<InProcessService>(kDevicePath);
    ASSERT_TRUE(service_->started());
    bus::InstallLocalServerActivator();
    ASSERT_EQ(com::CoCreateInstance(kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                    hal_.PutVoid()),
              com::S_OK);
    Var pid(com::VT_UI4, static_cast<std::uint32_t>(::getpid()));
    Var none;
    com::Bstr out;
    ASSERT_EQ(hal_->Control(35, nullptr, out.Put(), &pid, &none), com::S_OK);
    ASSERT_EQ(hal_->Control(14, nullptr, out.Put(), &none, &none), com::S_OK);
    LONG status = 0;
    ASSERT_EQ(hal_->LockScanner(::getpid(), &status, 1000), com::S_OK);
  }
  void TearDown() override {
    hal_ = nullptr;
    service_.reset();
    com::SetLocalServerActivator({});
    ScannerTest::TearDown();
  }

  // Each test's bus and registry its own.
  com::ComPtr<IKELHAL> hal_;
  std::unique_ptr<InProcessService> service_;
};

void ExpectBlock(vbuffer::IRasterBlocks& blocks, std::uint64_t size, std::uint8_t seed, LONG boundary) {
  std::uint64_t filled = 0;
  LONG at_boundary = 0;
  blocks.GetFilledSize(&filled);
  blocks.GetBoundary(&at_boundary);
  EXPECT_EQ(filled, size);
  EXPECT_EQ(at_boundary, boundary);
  void* view = nullptr;
  ASSERT_EQ(blocks.MapBlock(0, filled, &view), com::S_OK);
  const auto* bytes = static_cast<const std::uint8_t*>(view);
  for (std::uint64_t i = 0; i < filled; ++i) ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(seed + i)) << i;
  blocks.UnmapBlock(view);
}

TEST_F(BusReadTest, ADuplexPageLandsInTheClientsBlocksByteForByte) {
  Meta front;
  front.scan_mode = u"Duplex";
  Meta back = front;
  back.side = u"Back";
  Lld().reads = {GoodRead(1000, 1, front.Document(), 1), GoodRead(1000, 6, back.Document(), 101)};
  ClientBuffers buffers = MakeClientBuffers(4096, 3);
  ASSERT_EQ(hal_->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6), com::S_OK);
  ASSERT_EQ(buffers.blocks->FirstBlock(), com::S_OK);
  ExpectBlock(*buffers.blocks, 1000, 1, 1);
  ASSERT_EQ(buffers.blocks->NextBlock(), com::S_OK);
  ExpectBlock(*buffers.blocks, 1000, 101, 6);
  // The metadata record was written into the client's own buffer.
  void* view = nullptr;
  ASSERT_EQ(buffers.meta->MapView(0, 8, &view), com::S_OK);
  std::uint64_t text_offset = 0;
  std::memcpy(&text_offset, view, sizeof(text_offset));
  EXPECT_EQ(text_offset, 40u);
  buffers.meta->UnmapView(view);
}

// The start addresses at which this process maps the memory file of that inode.
std::set<std::string> MappingsOf(ino_t inode) {
  std::set<std::string> starts;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, mode, offset, device;
    unsigned long long node = 0;
    fields >> range >> mode >> offset >> device >> node;
    if (node == inode) starts.insert(range.substr(0, range.find('-')));
  }
  return starts;
}

TEST_F(BusReadTest, TheServiceKeepsAJobsBuffersMappedFromOneReadToTheNextUntilTheJobEnds) {
  Lld().reads = {GoodRead(4096, 1, Meta().Document(), 1), GoodRead(4096, 2, Meta().Document(), 2),
                 GoodRead(4096, 6, Meta().Document(), 3)};
  ClientBuffers buffers = MakeClientBuffers(4096, 1);
  com::ComPtr<vbuffer::IVBufferSpace> spaced;
  ASSERT_TRUE(com::SUCCEEDED(spaced.QueryFrom(buffers.blocks.Get())));
  int fd = -1;
  ASSERT_EQ(spaced->GetFileDescriptor(&fd), com::S_OK);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  // The client's own mapping, and the service's once it has read into the buffer.
  ASSERT_EQ(MappingsOf(info.st_ino).size(), 1u);
  ASSERT_EQ(hal_->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 1), com::S_OK);
  const std::set<std::string> during_job = MappingsOf(info.st_ino);
  EXPECT_EQ(during_job.size(), 2u);
  ASSERT_EQ(hal_->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 2), com::S_OK);
  EXPECT_EQ(MappingsOf(info.st_ino), during_job) << "mapped afresh within one job";
  ASSERT_EQ(buffers.blocks->FirstBlock(), com::S_OK);
  ExpectBlock(*buffers.blocks, 4096, 2, 2);
  ASSERT_EQ(hal_->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6), com::S_OK);
  ExpectBlock(*buffers.blocks, 4096, 3, 6);
  // The job ended: the service lets go of the client's memory (its call ends
  // just after the answer is on its way).
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  while (MappingsOf(info.st_ino).size() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(MappingsOf(info.st_ino).size(), 1u);
}

// A client that encodes one set of buffers while the service fills the other
// reads into two sets by turns: neither is mapped afresh within the job.
TEST_F(BusReadTest, TwoSetsReadByTurnsStayMappedUntilTheJobEnds) {
  Lld().reads = {GoodRead(4096, 1, Meta().Document(), 1), GoodRead(4096, 1, Meta().Document(), 2),
                 GoodRead(4096, 1, Meta().Document(), 3), GoodRead(4096, 1, Meta().Document(), 4),
                 GoodRead(4096, 6, Meta().Document(), 5)};
  ClientBuffers sets[2] = {MakeClientBuffers(4096, 1), MakeClientBuffers(4096, 1)};
  ino_t inodes[2] = {};
  for (int i = 0; i < 2; ++i) {
    com::ComPtr<vbuffer::IVBufferSpace> spaced;
    ASSERT_TRUE(com::SUCCEEDED(spaced.QueryFrom(sets[i].blocks.Get())));
    int fd = -1;
    ASSERT_EQ(spaced->GetFileDescriptor(&fd), com::S_OK);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    inodes[i] = info.st_ino;
  }
  std::set<std::string> during_job[2];
  for (int read = 0; read < 4; ++read) {
    ClientBuffers& set = sets[read % 2];
    ASSERT_EQ(hal_->Read(set.raster_name.Get(), set.meta_name.Get(), 1), com::S_OK);
    ASSERT_EQ(set.blocks->FirstBlock(), com::S_OK);
    ExpectBlock(*set.blocks, 4096, static_cast<std::uint8_t>(read + 1), 1);
    // The client's own mapping and the service's, for this set and the one before it.
    const std::set<std::string> now = MappingsOf(inodes[read % 2]);
    EXPECT_EQ(now.size(), 2u) << "read " << read;
    if (read >= 1) {
      EXPECT_EQ(MappingsOf(inodes[(read + 1) % 2]).size(), 2u) << "let go of, read " << read;
    }
    if (read >= 2) {
      EXPECT_EQ(now, during_job[read % 2]) << "mapped afresh within one job, read " << read;
    }
    during_job[read % 2] = now;
  }
  ASSERT_EQ(hal_->Read(sets[0].raster_name.Get(), sets[0].meta_name.Get(), 6), com::S_OK);
  ExpectBlock(*sets[0].blocks, 4096, 5, 6);
  // The job ended: the service lets go of both sets.
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  while ((MappingsOf(inodes[0]).size() > 1 || MappingsOf(inodes[1]).size() > 1) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(MappingsOf(inodes[0]).size(), 1u);
  EXPECT_EQ(MappingsOf(inodes[1]).size(), 1u);
}

TEST_F(BusReadTest, Code16sBufferComesBackAndTheClientOpensItByName) {
  Var none_in;
  Var none_out;
  com::Bstr parameters(u"<Allocate><MemSize>8192</MemSize><BlockSize>4096</BlockSize></Allocate>");
  com::Bstr answer;
  ASSERT_EQ(hal_->Control(16, parameters.Get(), answer.Put(), &none_in, &none_out), com::S_OK);
  const std::u16string document(answer.View());
  const auto start = document.find(u"<Name>") + 6;
  const std::u16string name = document.substr(start, document.find(u"</Name>") - start);
  com::ComPtr<vbuffer::IVBuffer> buffer;
  ASSERT_EQ(buffer.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  EXPECT_EQ(buffer->OpenBuffer(com::Bstr(std::u16string_view(name)).Get()), com::S_OK);
  std::uint64_t size = 0;
  buffer->GetSize(&size);
  EXPECT_GE(size, 8192u);
}

// The proxy decides what a code word carries on its command byte, as the
// service does: value and flag bits change neither code 20's attachment nor
// code 16's returned buffer.
TEST_F(BusReadTest, CodeWordsWithValueAndFlagBitsCarryTheirBuffers) {
  for (const std::int32_t extra : {0, 0x00010000, 0x01000000, 0x01FFFF00}) {
    SCOPED_TRACE(extra);
    ClientBuffers buffers = MakeClientBuffers(4096, 2);
    Var none_in;
    Var none_out;
    com::Bstr answer;
    com::Bstr open(std::u16string_view(AllocateVBufferParameters(buffers.raster_name.View(), 4096)));
    EXPECT_EQ(hal_->Control(KELHAL_CC_ALLOCATEVBUFF | extra, open.Get(), answer.Put(), &none_in, &none_out),
              com::S_OK);
    com::Bstr allocate(u"<Allocate><MemSize>8192</MemSize><BlockSize>4096</BlockSize></Allocate>");
    ASSERT_EQ(hal_->Control(KELHAL_CC_ALLOCATE_RBLOCKS | extra, allocate.Get(), answer.Put(), &none_in, &none_out),
              com::S_OK);
    const std::u16string document(answer.View());
    const auto start = document.find(u"<Name>") + 6;
    const std::u16string name = document.substr(start, document.find(u"</Name>") - start);
    com::ComPtr<vbuffer::IVBuffer> buffer;
    ASSERT_EQ(buffer.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
    EXPECT_EQ(buffer->OpenBuffer(com::Bstr(std::u16string_view(name)).Get()), com::S_OK);
  }
}

TEST_F(BusReadTest, PassThroughOutputComesBackTrimmedToWhatTheLldWrote) {
  Var bytes;
  bytes.v.vt = com::VT_ARRAY | com::VT_UI1;
  bytes.v.parray = com::SafeArrayCreateVector(com::VT_UI1, 0, 3);
  Lld().answers[LLD_CC_PASS_THROUGH] = {WithBytes(std::vector<std::uint8_t>(40, 9))};
  Var out;
  com::Bstr text(u"0x00000001 0x00000000 0x00000100 ");
  com::Bstr answer;
  ASSERT_EQ(hal_->Control(30, text.Get(), answer.Put(), &bytes, &out), com::S_OK);
  ASSERT_EQ(out.v.vt, com::VT_ARRAY | com::VT_UI1);
  ASSERT_EQ(out.v.parray->rgsabound[0].cElements, 40u);
  const auto* data = static_cast<const std::uint8_t*>(out.v.parray->pvData);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + 40), std::vector<std::uint8_t>(40, 9));
  // A positive result keeps its value across the bus.
  Var other;
  com::Bstr short_text(u"0x00000001 0x00000000");
  EXPECT_EQ(hal_->Control(30, short_text.Get(), answer.Put(), &bytes, &other), KELHAL_S_LLD_FAILED);
}

}  // namespace
}  // namespace pw::hal::testing
