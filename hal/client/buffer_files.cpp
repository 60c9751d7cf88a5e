// Exporting and importing shared buffers as memory-file descriptors.
#include "buffer_files.h"

#include <sys/stat.h>

#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "support/xml/msxml6_store_stl.h"

namespace pw::hal::bus {

namespace {

// Each step runs only when the one before succeeded, so the first failing HRESULT is what the
// caller gets back, and either pointer may be left set when a later step fails.
com::HRESULT BufferIn(std::uint64_t space, com::ComPtr<vbuffer::IVBuffer>& buffer,
                      com::ComPtr<vbuffer::IVBufferSpace>& spaced) {
  com::HRESULT hr = buffer.CreateInstance(vbuffer::kClsidVBuffer, nullptr, com::CLSCTX_ALL);
  if (com::SUCCEEDED(hr)) hr = spaced.QueryFrom(buffer.Get());
  if (com::SUCCEEDED(hr)) hr = spaced->SetClientSpace(space);
  return hr;
}

bool ParseRoot(support::MSXML6StoreSTL& store, const com::BSTR document) {
  // The checks run in order: a null document is refused before the store is touched, and the root
  // node must be found before any lookup runs from it.
  return document != nullptr && store.Initialize() && store.ParseXML(document) && store.SeekRootNode();
}

}  // namespace

std::optional<WireBuffer> ExportBuffer(const std::u16string& name, std::uint64_t space) {
  com::ComPtr<vbuffer::IVBuffer> buffer;
  com::ComPtr<vbuffer::IVBufferSpace> spaced;
  if (name.empty() || com::FAILED(BufferIn(space, buffer, spaced))) return std::nullopt;
  int fd = -1;
  std::uint64_t size = 0;
  // The name has to open in the space before its descriptor and size are asked for; any of the
  // three failing gives no attachment.
  if (com::FAILED(buffer->OpenBuffer(com::Bstr(std::u16string_view(name)).Get())) ||
      com::FAILED(spaced->GetFileDescriptor(&fd)) || com::FAILED(buffer->GetSize(&size))) {
    return std::nullopt;
  }
  return WireBuffer{UnitsOf(name), size, sdbus::UnixFd(fd)};
}

com::HRESULT ImportBuffer(const WireBuffer& wire, std::uint64_t space, std::uint64_t minimum_size,
                          com::ComPtr<vbuffer::IVBuffer>& keep) {
  const std::u16string name = TextOf(std::get<0>(wire));
  const std::uint64_t declared = std::get<1>(wire);
  const int fd = std::get<2>(wire).get();
  com::ComPtr<vbuffer::IVBuffer> buffer;
  com::ComPtr<vbuffer::IVBufferSpace> spaced;
  com::HRESULT hr = BufferIn(space, buffer, spaced);
  if (com::FAILED(hr)) return hr;
  const com::Bstr bname{std::u16string_view(name)};
  // A name the space already holds is the client's own: the one it has is used.
  if (com::SUCCEEDED(buffer->OpenBuffer(bname.Get()))) {
    keep = std::move(buffer);
    return com::S_OK;
  }
  // The descriptor is checked only for a name the space does not hold yet; for example, a declared
  // 4096 with a 4096-byte regular file and a minimum of 1 passes, while a 4000-byte file is
  // refused.
  struct stat info{};
  if (name.empty() || fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != declared || declared < minimum_size) {
    return com::E_INVALIDARG;
  }
  // `keep` is set only after a successful import, so a failure leaves the caller's pointer as it
  // was.
  hr = spaced->ImportBuffer(bname.Get(), fd);
  if (com::FAILED(hr)) return hr;
  keep = std::move(buffer);
  return com::S_OK;
}

std::u16string DocumentValue(const com::BSTR document, const char16_t* xpath) {
  support::MSXML6StoreSTL store;
  std::u16string value;
  if (ParseRoot(store, document)) store.GetString(xpath, value);
  return value;
}

std::int64_t DocumentNumber(const com::BSTR document, const char16_t* xpath) {
  support::MSXML6StoreSTL store;
  // -1 answers both a document that does not parse and, as the default given to GetInt, a missing
  // node.
  return ParseRoot(store, document) ? store.GetInt(xpath, -1) : -1;
}

}  // namespace pw::hal::bus
