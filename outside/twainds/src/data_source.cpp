// The data source: dispatch of every triplet, scripted answers, the trace and the job's life.
#include "data_source.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "engine_feed.h"
#include "platform/memory/global_memory.h"
#include "platform/sync/thread_message.h"
#include "scripted_feed.h"
#include "trace_text.h"

namespace pw::twainds {

using namespace twain;
namespace gm = platform::memory;

namespace {

// Identity treats this message as a request to fill in and return the source's own identity.
constexpr TW_UINT16 kIdentityMessage = 0x8001;
constexpr TW_UINT16 kPageInfoDataType = 0x8001;

// Formats a value as uppercase hexadecimal with a 0x prefix for trace lines; for example, 32769
// becomes "0x8001".
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// A single source for the whole process, built on the first call. DS_Entry and the test control
// surface both reach this same instance.
DataSource& TheDataSource() {
  static DataSource source;
  return source;
}

// The constructor runs Reset so that the capability defaults are loaded before the first triplet
// arrives.
DataSource::DataSource() { Reset(); }

// StopJob joins any announcer thread still running, so none outlives the object.
DataSource::~DataSource() { StopJob(); }

// Returns every scripted setting, the trace, the stored entry points and the capabilities to their
// starting state. Any job that is running is stopped first.
void DataSource::Reset() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  StopJob();
  identity_ = SourceIdentity{};
  mode_ = XferReadyMode::ScanThread;
  rules_.clear();
  trace_.clear();
  scripted_ = false;
  script_images_.clear();
  engine_library_.clear();
  device_address_.clear();
  entry_.reset();
  condition_ = 0;
  caps_.LoadDefaults();
  frame_ = TW_FRAME{};
}

void DataSource::UseScriptedBackend(std::vector<ScriptImage> images) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  scripted_ = true;
  script_images_ = std::move(images);
}

void DataSource::UseEngineBackend(const std::string& engine_library, const std::string& device_address) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  scripted_ = false;
  engine_library_ = engine_library;
  device_address_ = device_address;
}

void DataSource::SetIdentity(const SourceIdentity& identity) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  identity_ = identity;
}

void DataSource::SetXferReadyMode(XferReadyMode mode) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  mode_ = mode;
}

void DataSource::AddRule(const ScriptRule& rule) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  rules_.push_back(rule);
}

std::vector<std::string> DataSource::Trace() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return trace_;
}

void DataSource::ClearTrace() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  trace_.clear();
}

// Has no lock of its own. Entry already holds mutex_ when it calls this.
void DataSource::Record(std::string line) { trace_.push_back(std::move(line)); }

// Keeps the condition so that a later DAT_STATUS call can report it, then gives the generic
// failure return code.
TW_UINT16 DataSource::Fail(TW_UINT16 condition) {
  condition_ = condition;
  return TWRC_FAILURE;
}

TW_UINT16 DataSource::Entry(TW_IDENTITY* origin, TW_UINT32 group, TW_UINT16 data_type, TW_UINT16 message,
                            TW_MEMREF data) {
  // The mutex is recursive. If a callback made inside a triplet re-enters Entry on the same
  // thread, the mutex can be locked again there instead of deadlocking.
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // Each triplet is traced before any scripted or real answer, so rejected and scripted calls show
  // up too. A capability set is traced with its decoded container.
  if (data_type == DAT_CAPABILITY && data != nullptr) {
    auto* capability = static_cast<TW_CAPABILITY*>(data);
    if (message == MSG_SET) {
      const gm::GlobalLockHolder locked(capability->hContainer);
      Record(SetLine(capability->Cap,
                     CapabilityStore::Decode(capability->ConType, static_cast<const std::uint8_t*>(locked.data()),
                                             locked.size())));
    } else {
      Record((message == MSG_GET ? "GET " : message == MSG_GETCURRENT ? "GETCURRENT " : Hex(message) + " ") +
             CapabilityName(capability->Cap));
    }
  } else if (data_type == DAT_USERINTERFACE && message >= 0x8000) {
    // Records the data pointer's own value as a number, not anything it points to.
    Record("CONTROL " + Hex(message) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(data)));
  } else if (data_type == DAT_CUSTOMDSDATA && data != nullptr) {
    const auto* custom = static_cast<const TW_CUSTOMDSDATA*>(data);
    const gm::GlobalLockHolder locked(custom->hData);
    std::string line = "CUSTOMDSDATA " + std::to_string(custom->InfoLength);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.data());
    // Prints at most 8 bytes. The count is also capped by InfoLength and by the locked size, and a
    // handle that cannot be locked prints only the length.
    for (std::size_t i = 0; bytes != nullptr && i < locked.size() && i < custom->InfoLength && i < 8; ++i) {
      line += " " + std::to_string(bytes[i]);
    }
    Record(line);
  } else if ((data_type == DAT_GRAYRESPONSE || data_type == DAT_RGBRESPONSE) && data != nullptr) {
    const auto* table = static_cast<const TW_ELEMENT8*>(data);
    std::string line = TripletLine(group, data_type, message);
    // Samples five entries spread across a response table indexed 0 to 255. RGB tables print all
    // three channels for each entry.
    for (int i : {0, 64, 128, 192, 255}) {
      line += " " + std::to_string(table[i].Channel1);
      if (data_type == DAT_RGBRESPONSE) line += "/" + std::to_string(table[i].Channel2) + "/" + std::to_string(table[i].Channel3);
    }
    Record(line);
  } else if (data_type == DAT_IMAGELAYOUT && message == MSG_SET && data != nullptr) {
    const TW_FRAME& f = static_cast<const TW_IMAGELAYOUT*>(data)->Frame;
    // Prints the whole part, and adds ":frac" only when the fraction is nonzero. For example,
    // Whole 8 with Frac 32768 gives "8:32768", and Whole 8 with Frac 0 gives "8".
    const auto edge = [](const TW_FIX32& e) {
      return std::to_string(e.Whole) + (e.Frac != 0 ? ":" + std::to_string(e.Frac) : "");
    };
    Record("SET IMAGELAYOUT " + edge(f.Left) + " " + edge(f.Top) + " " + edge(f.Right) + " " + edge(f.Bottom));
  } else {
    Record(TripletLine(group, data_type, message));
  }
  // A matching scripted rule replaces the real handling completely, and Dispatch is never reached.
  if (std::optional<TW_UINT16> scripted = Scripted(group, data_type, message, data)) return *scripted;
  return Dispatch(origin, group, data_type, message, data);
}

std::optional<TW_UINT16> DataSource::Scripted(TW_UINT32 group, TW_UINT16 data_type, TW_UINT16 message,
                                              TW_MEMREF data) {
  // Triplets that are not capabilities match with cap 0, so rules meant for them must leave cap at
  // 0.
  const TW_UINT16 cap = data_type == DAT_CAPABILITY && data != nullptr ? static_cast<TW_CAPABILITY*>(data)->Cap : 0;
  for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
    if (rule->group != group || rule->data_type != data_type || rule->message != message || rule->cap != cap) continue;
    // The rule is copied before a possible erase, because erasing invalidates the iterator. Only
    // the first matching rule in insertion order answers.
    const ScriptRule taken = *rule;
    // A uses value of 0 means the rule never runs out. With uses 2, the rule answers twice and is
    // then removed.
    if (rule->uses > 0 && --rule->uses == 0) rules_.erase(rule);
    if (taken.throws) throw std::runtime_error("scripted fault inside the source");
    // A scripted container replaces the caller's container with a fresh handle from Allocate. The
    // bytes are copied only if that handle can be locked.
    if (taken.has_container && data_type == DAT_CAPABILITY) {
      auto* capability = static_cast<TW_CAPABILITY*>(data);
      capability->ConType = taken.con_type;
      capability->hContainer = Allocate(static_cast<std::uint32_t>(taken.container.size()));
      if (void* bytes = Lock(capability->hContainer)) {
        std::memcpy(bytes, taken.container.data(), taken.container.size());
        Unlock(capability->hContainer);
      }
    }
    // The scripted condition becomes what the next DAT_STATUS call reports.
    condition_ = taken.condition;
    return taken.return_code;
  }
  return std::nullopt;
}

TW_UINT16 DataSource::Dispatch(TW_IDENTITY* origin, TW_UINT32 group, TW_UINT16 data_type, TW_UINT16 message,
                               TW_MEMREF data) {
  // Only the DG_CONTROL and DG_IMAGE groups are served. Anything else fails with TWCC_BADPROTOCOL.
  if (group == DG_CONTROL) {
    switch (data_type) {
      case DAT_IDENTITY: return Identity(origin, message, data);
      case DAT_ENTRYPOINT: {
        // The session's entry points are kept only when the structure's Size matches this build's
        // TW_ENTRYPOINT. From then on they drive Allocate, Lock, Unlock and Callback.
        if (message != MSG_SET || data == nullptr) return Fail(TWCC_BADPROTOCOL);
        const auto* entry = static_cast<const TW_ENTRYPOINT*>(data);
        if (entry->Size != sizeof(TW_ENTRYPOINT)) return Fail(TWCC_BADVALUE);
        entry_ = *entry;
        return TWRC_SUCCESS;
      }
      case DAT_CAPABILITY:
        if (data == nullptr) return Fail(TWCC_BADVALUE);
        return Capability(message, static_cast<TW_CAPABILITY*>(data));
      case DAT_USERINTERFACE: return UserInterface(message, data);
      case DAT_PENDINGXFERS:
        if (data == nullptr) return Fail(TWCC_BADVALUE);
        return PendingTransfers(message, static_cast<TW_PENDINGXFERS*>(data));
      case DAT_SETUPMEMXFER: {
        if (data == nullptr) return Fail(TWCC_BADVALUE);
        // Fills in fixed buffer sizes: 4096 bytes minimum, 4 MiB maximum and 64 KiB preferred, in
        // TW_SETUPMEMXFER's field order.
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        *setup = TW_SETUPMEMXFER{4096, 4u << 20, 64u << 10};
        return TWRC_SUCCESS;
      }
      case DAT_STATUS: {
        // Without a structure it fails but leaves condition_ untouched, so the pending condition
        // is still there for the next query.
        if (data == nullptr) return TWRC_FAILURE;
        auto* status = static_cast<TW_STATUS*>(data);
        status->ConditionCode = condition_;
        status->Data = 0;
        // Reading the status clears it, so a second query reports 0.
        condition_ = 0;
        return TWRC_SUCCESS;
      }
      case DAT_EVENT:
        if (data == nullptr) return Fail(TWCC_BADVALUE);
        return ProcessEvent(static_cast<TW_EVENT*>(data));
      // Custom data is only traced. It is accepted with no effect on the source.
      case DAT_CUSTOMDSDATA: return TWRC_SUCCESS;
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
  if (group == DG_IMAGE) {
    // Image triplets without data are rejected here, so every handler below can dereference its
    // structure.
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    switch (data_type) {
      case DAT_IMAGEINFO: return ImageInfo(static_cast<TW_IMAGEINFO*>(data));
      case DAT_IMAGELAYOUT: return ImageLayout(message, static_cast<TW_IMAGELAYOUT*>(data));
      case DAT_IMAGEMEMXFER: return MemoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
      case DAT_GRAYRESPONSE:
      // Response tables are accepted and only traced.
      case DAT_RGBRESPONSE: return TWRC_SUCCESS;
      case kPageInfoDataType: return PageInfo(static_cast<TW_EXTIMAGEINFO*>(data));
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSource::Identity(TW_IDENTITY* origin, TW_UINT16 message, TW_MEMREF data) {
  if (message == kIdentityMessage) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    self_ = TW_IDENTITY{};
    // The identity's Id is 0 when identity_.ds2 is set, and otherwise the scripted id. The same
    // flag adds DF_DS2 to SupportedGroups.
    self_.Id = identity_.ds2 ? 0 : identity_.id;
    self_.Version.MajorNum = 1;
    self_.Version.Language = TWLG_USA;
    self_.Version.Country = TWCY_USA;
    CopyString(self_.Version.Info, "PW5150 stand-in");
    self_.ProtocolMajor = 2;
    self_.ProtocolMinor = 2;
    self_.SupportedGroups = DG_CONTROL | DG_IMAGE | (identity_.ds2 ? DF_DS2 : 0);
    CopyString(self_.Manufacturer, "Lumora");
    CopyString(self_.ProductFamily, "PW5150");
    CopyString(self_.ProductName, "PW5150 TWAIN");
    // The whole structure is written over the caller's buffer, which must hold a full TW_IDENTITY.
    std::memcpy(data, &self_, sizeof self_);
    return TWRC_SUCCESS;
  }
  // Opening keeps the application's identity and the Id passed in for later callbacks. It also
  // reloads the default capabilities and clears the frame, so each open starts from the same
  // values.
  if (message == MSG_OPENDS) {
    if (origin == nullptr || data == nullptr) return Fail(TWCC_BADVALUE);
    application_ = *origin;
    self_.Id = static_cast<TW_IDENTITY*>(data)->Id;
    caps_.LoadDefaults();
    frame_ = TW_FRAME{};
    return TWRC_SUCCESS;
  }
  if (message == MSG_CLOSEDS) {
    StopJob();
    return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}

// Uses the session's allocator when entry points were given, and otherwise the platform's global
// memory. Lock and Unlock make the same choice, so a handle is always locked the same way it was
// allocated, provided entry_ does not change in between.
TW_HANDLE DataSource::Allocate(std::uint32_t size) {
  if (entry_ && entry_->DSM_MemAllocate != nullptr) return entry_->DSM_MemAllocate(size);
  return gm::GlobalAlloc(gm::kGhnd, size);
}

void* DataSource::Lock(TW_HANDLE handle) {
  if (entry_ && entry_->DSM_MemLock != nullptr) return entry_->DSM_MemLock(handle);
  return gm::GlobalLock(handle);
}

void DataSource::Unlock(TW_HANDLE handle) {
  if (entry_ && entry_->DSM_MemUnlock != nullptr) {
    entry_->DSM_MemUnlock(handle);
  } else {
    gm::GlobalUnlock(handle);
  }
}

// A set is decoded with its size checked. An unreadable container gives TWCC_BADVALUE, and any
// other condition from Apply is passed on through Fail.
TW_UINT16 DataSource::Capability(TW_UINT16 message, TW_CAPABILITY* capability) {
  if (message == MSG_SET) {
    const gm::GlobalLockHolder locked(capability->hContainer);
    const std::optional<CapabilitySet> set = CapabilityStore::Decode(
        capability->ConType, static_cast<const std::uint8_t*>(locked.data()), locked.size());
    if (!set) return Fail(TWCC_BADVALUE);
    const std::uint16_t condition = caps_.Apply(capability->Cap, *set);
    return condition == TWCC_SUCCESS ? TWRC_SUCCESS : Fail(condition);
  }
  // Messages other than GET and GETCURRENT, such as resets, are refused as a bad operation.
  if (message != MSG_GET && message != MSG_GETCURRENT) return Fail(TWCC_CAPBADOPERATION);
  const twainds::Capability* known = caps_.Find(capability->Cap);
  if (known == nullptr) return Fail(TWCC_CAPUNSUPPORTED);
  std::uint16_t con_type = 0;
  // Encode reports the container type it built, and that type is what the caller receives in
  // ConType. The handle goes to the caller through hContainer.
  const std::vector<std::uint8_t> bytes = CapabilityStore::Encode(*known, message == MSG_GETCURRENT, &con_type);
  const TW_HANDLE handle = Allocate(static_cast<std::uint32_t>(bytes.size()));
  void* target = Lock(handle);
  if (target == nullptr) return Fail(TWCC_LOWMEMORY);
  std::memcpy(target, bytes.data(), bytes.size());
  Unlock(handle);
  capability->ConType = con_type;
  capability->hContainer = handle;
  return TWRC_SUCCESS;
}

// A set frame is stored without any check and is read by Settings when the next job starts. A get
// returns it with the document, page and frame numbers all set to 1.
TW_UINT16 DataSource::ImageLayout(TW_UINT16 message, TW_IMAGELAYOUT* layout) {
  if (message == MSG_SET) {
    frame_ = layout->Frame;
    return TWRC_SUCCESS;
  }
  if (message != MSG_GET) return Fail(TWCC_BADPROTOCOL);
  layout->Frame = frame_;
  layout->DocumentNumber = layout->PageNumber = layout->FrameNumber = 1;
  return TWRC_SUCCESS;
}

}  // namespace pw::twainds
