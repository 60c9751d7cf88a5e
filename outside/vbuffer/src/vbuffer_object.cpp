// The virtual-buffer object over the process's name table.
#include "vbuffer_object.h"

#include <fcntl.h>

#include "buffer_table.h"
#include "platform/com/bstr_holder.h"
#include "vbuffer/raster_layout.h"

namespace pw::vbuffer {

namespace {
constexpr HRESULT kNameNotFound = com::HRESULT_FROM_WIN32(2);  // ERROR_FILE_NOT_FOUND
constexpr HRESULT kNameExists = com::HRESULT_FROM_WIN32(183);  // ERROR_ALREADY_EXISTS

// A null BSTR becomes an empty view, since SysStringLen of null is 0. OpenBuffer(nullptr)
// therefore looks up the empty name.
std::u16string_view Text(BSTR text) { return {text == nullptr ? u"" : text, com::SysStringLen(text)}; }
}  // namespace

// The copy is a new BSTR that the caller frees.
HRESULT VBufferObject::GetName(BSTR* name) {
  if (name == nullptr) return com::E_POINTER;
  *name = nullptr;
  if (buffer_ == nullptr) return com::E_UNEXPECTED;
  return com::Bstr(std::u16string_view(name_)).CopyTo(name);
}

// The lookup is scoped by space_, so a name filed in another space is not found. On failure, the
// current buffer and name stay.
HRESULT VBufferObject::OpenBuffer(BSTR name) {
  const std::u16string wanted(Text(name));
  std::shared_ptr<SharedBuffer> found = BufferTable::Instance().Find(space_, wanted);
  if (found == nullptr) return kNameNotFound;
  buffer_ = std::move(found);
  name_ = wanted;
  return com::S_OK;
}

HRESULT VBufferObject::CreateBuffer(BSTR name) { return CreateSizedBuffer(name, kDefaultBufferBytes); }

HRESULT VBufferObject::CreateSizedBuffer(BSTR name, std::uint64_t size) {
  std::shared_ptr<SharedBuffer> made = SharedBuffer::Create(size);
  // Create returns null both for size 0 and for other failures. Zero is reported as E_INVALIDARG;
  // everything else as E_OUTOFMEMORY.
  if (made == nullptr) return size == 0 ? com::E_INVALIDARG : com::E_OUTOFMEMORY;
  Adopt(std::move(made), Text(name));
  return com::S_OK;
}

// The table chooses the stored name from `base`. Two creates with the same base get distinct
// names, and name_ keeps the one File returned.
void VBufferObject::Adopt(std::shared_ptr<SharedBuffer> buffer, std::u16string_view base) {
  name_ = BufferTable::Instance().File(space_, base, buffer);
  buffer_ = std::move(buffer);
}

// Bounds come from Range, so offset == size with length 0 succeeds and anything past the end is
// refused with a null view.
HRESULT VBufferObject::MapView(std::uint64_t offset, std::uint64_t length, void** view) {
  if (view == nullptr) return com::E_POINTER;
  *view = nullptr;
  if (buffer_ == nullptr) return com::E_UNEXPECTED;
  std::uint8_t* range = buffer_->Range(offset, length);
  if (range == nullptr) return com::E_INVALIDARG;
  *view = range;
  return com::S_OK;
}

HRESULT VBufferObject::UnmapView(void* view) {
  // The whole buffer stays mapped while the object lives; what was written is
  // in the shared pages already.
  return buffer_ != nullptr && buffer_->Holds(view) ? com::S_OK : com::E_INVALIDARG;
}

HRESULT VBufferObject::GetSize(std::uint64_t* size) {
  if (size == nullptr) return com::E_POINTER;
  *size = buffer_ == nullptr ? 0 : buffer_->size();
  return buffer_ == nullptr ? com::E_UNEXPECTED : com::S_OK;
}

HRESULT VBufferObject::SetClientSpace(std::uint64_t space) {
  space_ = space;
  return com::S_OK;
}

// The descriptor stays owned by the buffer; another process that receives it can bring it in
// through ImportBuffer.
HRESULT VBufferObject::GetFileDescriptor(int* fd) {
  if (fd == nullptr) return com::E_POINTER;
  *fd = buffer_ == nullptr ? -1 : buffer_->fd();
  return buffer_ == nullptr ? com::E_UNEXPECTED : com::S_OK;
}

// The descriptor is duplicated with close-on-exec, so the caller keeps and closes its own. If
// Import fails, UniqueFd closes the duplicate. If the name is already filed in this space, FileAs
// fails and the object keeps its previous buffer.
HRESULT VBufferObject::ImportBuffer(BSTR name, int fd) {
  const std::u16string wanted(Text(name));
  if (wanted.empty() || fd < 0) return com::E_INVALIDARG;
  platform::UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  std::shared_ptr<SharedBuffer> imported = SharedBuffer::Import(std::move(own));
  if (imported == nullptr) return com::E_INVALIDARG;
  if (!BufferTable::Instance().FileAs(space_, wanted, imported)) return kNameExists;
  buffer_ = std::move(imported);
  name_ = wanted;
  return com::S_OK;
}

}  // namespace pw::vbuffer
