// TWAIN 2.2 records and values under the standard's names, laid out as the standard lays them out (2-byte packing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace pw::twain {

using TW_INT8 = std::int8_t;
using TW_INT16 = std::int16_t;
using TW_INT32 = std::int32_t;
using TW_UINT8 = std::uint8_t;
using TW_UINT16 = std::uint16_t;
using TW_UINT32 = std::uint32_t;
using TW_BOOL = std::uint16_t;
using TW_UINTPTR = std::uintptr_t;
using TW_MEMREF = void*;
// Handles are 32-bit global-memory ids (platform/memory), never addresses, in both widths.
using TW_HANDLE = std::uint32_t;
using TW_STR32 = char[34];
using TW_STR64 = char[66];
using TW_STR128 = char[130];
using TW_STR255 = char[256];

// TW_BOOL is 16 bits wide, so these are the two-byte values that records carry in TW_BOOL fields
// such as ShowUI, ModalUI and Planar.
inline constexpr TW_BOOL kTrue = 1;
inline constexpr TW_BOOL kFalse = 0;

#pragma pack(push, 2)

// The standard's fixed-point number: a signed whole part, then an unsigned fraction in units of
// 1/65536. So 0.5 is Whole 0, Frac 32768, and the record is 4 bytes.
struct TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};

// Four fixed-point coordinates of 4 bytes each, 16 bytes with no padding.
struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

// 42 bytes: four 16-bit fields (8) plus the 34-byte Info string, with no padding under 2-byte
// packing. Language and Country take values such as TWLG_USA and TWCY_USA.
struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};

// 156 bytes, traced: Id 4, Version 42, the two protocol numbers 4, SupportedGroups 4 and three
// 34-byte strings 102. SupportedGroups combines DG_ and DF_ bits.
struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};

// hContainer is a 32-bit global-memory id, not an address, so the record stays 8 bytes in both
// widths. ConType, a TWON_ value, says which container record that memory holds.
struct TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

// With 2-byte packing Item starts at offset 2 rather than 4, which makes the record 6 bytes
// instead of 8.
struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};

// ItemList is a trailing list declared with one element. The real record is allocated as offset 6
// plus NumItems elements of ItemSize or StringItemSize bytes. For example, three TWTY_UINT16 items
// take 6 + 3 * 2 = 12 bytes.
struct TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

// The same trailing list as TW_ARRAY, starting at offset 14 (2 + 3 * 4). CurrentIndex and
// DefaultIndex are positions within ItemList.
struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];
};

// All five values are 32-bit whatever ItemType says, giving 2 + 5 * 4 = 22 bytes.
struct TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};

// hParent is a TW_HANDLE of 32 bits, so the record is 8 bytes in both widths.
struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

// 42 bytes: two resolutions 8, width and length 8, SamplesPerPixel 2, BitsPerSample 16, then four
// 2-byte fields 8.
struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};

// The frame's 16 bytes plus three 32-bit counters make 28 bytes.
struct TW_IMAGELAYOUT {
  TW_FRAME Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};

// Flags hold TWMF_ bits. TheMem is pointer-wide, so the record is 12 bytes on i386 and 16
// elsewhere.
struct TW_MEMORY {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

// 26 bytes of 16- and 32-bit fields followed by a TW_MEMORY, so 38 or 42 bytes depending on
// pointer width.
struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TW_MEMORY Memory;
};

struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

// Count 2 plus EOJ 4 is 6 bytes, since packing leaves no gap after Count.
struct TW_PENDINGXFERS {
  TW_UINT16 Count;
  TW_UINT32 EOJ;
};

// pEvent is pointer-wide and TWMessage follows it directly, making 6 bytes on i386 and 10
// elsewhere.
struct TW_EVENT {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
};

// ConditionCode takes a TWCC_ value.
struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Data;
};

// hData is a 32-bit handle and InfoLength counts the bytes behind it, so the record is 8 bytes in
// both widths.
struct TW_CUSTOMDSDATA {
  TW_UINT32 InfoLength;
  TW_HANDLE hData;
};

struct TW_ELEMENT8 {
  TW_UINT8 Index;
  TW_UINT8 Channel1;
  TW_UINT8 Channel2;
  TW_UINT8 Channel3;
};

// Response is a trailing list of TW_ELEMENT8 entries declared with one element, so the record is
// allocated larger than its declared size.
struct TW_GRAYRESPONSE {
  TW_ELEMENT8 Response[1];
};

struct TW_RGBRESPONSE {
  TW_ELEMENT8 Response[1];
};

// Item is TW_UINTPTR, so the record is 8 + 4 = 12 bytes on i386 and 16 elsewhere. InfoID takes a
// TWEI_ value.
struct TW_INFO {
  TW_UINT16 InfoID;
  TW_UINT16 ItemType;
  TW_UINT16 NumItems;
  TW_UINT16 ReturnCode;
  TW_UINTPTR Item;
};

// NumInfos is followed by a trailing TW_INFO list. With one entry the record is 4 + 12 = 16 bytes
// on i386, or 4 + 16 = 20 bytes elsewhere.
struct TW_EXTIMAGEINFO {
  TW_UINT32 NumInfos;
  TW_INFO Info[1];
};

// 10 bytes on i386 (4 + 4 + 2) and 14 elsewhere (8 + 4 + 2).
struct TW_CALLBACK {
  TW_MEMREF CallBackProc;
  TW_UINT32 RefCon;
  TW_INT16 Message;
};

#pragma pack(pop)

// The entry points, with the platform's standard calling convention.
using DSMENTRYPROC = TW_UINT16(PW_STDCALL*)(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                                            TW_UINT16 msg, TW_MEMREF data);
using DSENTRYPROC = TW_UINT16(PW_STDCALL*)(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                           TW_MEMREF data);
using DSM_MEMALLOCATE = TW_HANDLE(PW_STDCALL*)(TW_UINT32 size);
using DSM_MEMFREE = void(PW_STDCALL*)(TW_HANDLE handle);
using DSM_MEMLOCK = TW_MEMREF(PW_STDCALL*)(TW_HANDLE handle);
using DSM_MEMUNLOCK = void(PW_STDCALL*)(TW_HANDLE handle);

#pragma pack(push, 2)
// Packed to 2 like the other records, so the five function pointers follow Size at offset 4 with
// no padding. That gives 4 + 5 * 8 = 44 bytes in 64 bits rather than 48, and 4 + 5 * 4 = 24 on
// i386.
struct TW_ENTRYPOINT {
  TW_UINT32 Size;
  DSMENTRYPROC DSM_Entry;
  DSM_MEMALLOCATE DSM_MemAllocate;
  DSM_MEMFREE DSM_MemFree;
  DSM_MEMLOCK DSM_MemLock;
  DSM_MEMUNLOCK DSM_MemUnlock;
};
#pragma pack(pop)

// The entry-point name that goes with the DSENTRYPROC signature.
inline constexpr const char* kDsEntryName = "DS_Entry";

// Sizes of the records in both widths; those with a pointer grow in 64 bits.
static_assert(sizeof(TW_FIX32) == 4 && sizeof(TW_FRAME) == 16 && sizeof(TW_VERSION) == 42);
// These asserts pin the packed layouts. A field added or a type changed fails here at compile time
// instead of corrupting records exchanged with the other side.
static_assert(sizeof(TW_IDENTITY) == 156 && sizeof(TW_CAPABILITY) == 8 && sizeof(TW_ONEVALUE) == 6);
static_assert(offsetof(TW_ARRAY, ItemList) == 6 && offsetof(TW_ENUMERATION, ItemList) == 14);
static_assert(sizeof(TW_RANGE) == 22 && sizeof(TW_USERINTERFACE) == 8 && sizeof(TW_IMAGEINFO) == 42);
static_assert(sizeof(TW_IMAGELAYOUT) == 28 && sizeof(TW_SETUPMEMXFER) == 12 && sizeof(TW_PENDINGXFERS) == 6);
static_assert(sizeof(TW_STATUS) == 4 && sizeof(TW_CUSTOMDSDATA) == 8 && sizeof(TW_ELEMENT8) == 4);
#if defined(__i386__)
// Only records holding a pointer or TW_UINTPTR differ between the widths. These are their i386
// sizes, with 4-byte pointers.
static_assert(sizeof(TW_MEMORY) == 12 && sizeof(TW_IMAGEMEMXFER) == 38 && sizeof(TW_EVENT) == 6);
static_assert(sizeof(TW_INFO) == 12 && sizeof(TW_EXTIMAGEINFO) == 16 && sizeof(TW_CALLBACK) == 10);
static_assert(sizeof(TW_ENTRYPOINT) == 24);
#else
// The same records with 8-byte pointers: each grows by 4 bytes per pointer, TW_ENTRYPOINT by 20.
static_assert(sizeof(TW_MEMORY) == 16 && sizeof(TW_IMAGEMEMXFER) == 42 && sizeof(TW_EVENT) == 10);
static_assert(sizeof(TW_INFO) == 16 && sizeof(TW_EXTIMAGEINFO) == 20 && sizeof(TW_CALLBACK) == 14);
static_assert(sizeof(TW_ENTRYPOINT) == 44);
#endif

// Data groups and flags.
inline constexpr TW_UINT32 DG_CONTROL = 0x0001;
inline constexpr TW_UINT32 DG_IMAGE = 0x0002;
// The DF_ flags use bits far above the DG_ groups, so the two never overlap within
// SupportedGroups.
inline constexpr TW_UINT32 DF_DSM2 = 0x10000000;
inline constexpr TW_UINT32 DF_APP2 = 0x20000000;
inline constexpr TW_UINT32 DF_DS2 = 0x40000000;

// Data argument types.
inline constexpr TW_UINT16 DAT_NULL = 0x0000;
inline constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
inline constexpr TW_UINT16 DAT_EVENT = 0x0002;
inline constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
inline constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
inline constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
inline constexpr TW_UINT16 DAT_STATUS = 0x0008;
inline constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
inline constexpr TW_UINT16 DAT_CUSTOMDSDATA = 0x000C;
inline constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
inline constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;
inline constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
inline constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
inline constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
inline constexpr TW_UINT16 DAT_GRAYRESPONSE = 0x0107;
inline constexpr TW_UINT16 DAT_RGBRESPONSE = 0x0108;
inline constexpr TW_UINT16 DAT_EXTIMAGEINFO = 0x010B;

// Messages.
inline constexpr TW_UINT16 MSG_NULL = 0x0000;
inline constexpr TW_UINT16 MSG_GET = 0x0001;
inline constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
inline constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
inline constexpr TW_UINT16 MSG_SET = 0x0006;
inline constexpr TW_UINT16 MSG_RESET = 0x0007;
inline constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
inline constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
inline constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
inline constexpr TW_UINT16 MSG_OPENDS = 0x0401;
inline constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
inline constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
inline constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
inline constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
inline constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
inline constexpr TW_UINT16 MSG_INVOKE_CALLBACK = 0x0903;

// Return codes.
inline constexpr TW_UINT16 TWRC_SUCCESS = 0;
inline constexpr TW_UINT16 TWRC_FAILURE = 1;
inline constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
inline constexpr TW_UINT16 TWRC_CANCEL = 3;
inline constexpr TW_UINT16 TWRC_DSEVENT = 4;
inline constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
inline constexpr TW_UINT16 TWRC_XFERDONE = 6;

// Condition codes.
inline constexpr TW_UINT16 TWCC_SUCCESS = 0;
// The numbering has gaps (7, 8, 17 to 19 and others are not listed), so these values cannot be
// used as a dense table index.
inline constexpr TW_UINT16 TWCC_BUMMER = 1;
inline constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
inline constexpr TW_UINT16 TWCC_NODS = 3;
inline constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
inline constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
inline constexpr TW_UINT16 TWCC_BADCAP = 6;
inline constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
inline constexpr TW_UINT16 TWCC_BADVALUE = 10;
inline constexpr TW_UINT16 TWCC_SEQERROR = 11;
inline constexpr TW_UINT16 TWCC_BADDEST = 12;
inline constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
inline constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
inline constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
inline constexpr TW_UINT16 TWCC_DENIED = 16;
inline constexpr TW_UINT16 TWCC_PAPERJAM = 20;
inline constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
inline constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;
inline constexpr TW_UINT16 TWCC_INTERLOCK = 24;
inline constexpr TW_UINT16 TWCC_NOMEDIA = 29;

// Containers.
inline constexpr TW_UINT16 TWON_ARRAY = 3;
// TWON_ values go in TW_CAPABILITY::ConType. TWON_DONTCARE16 is the all-ones 16-bit value.
inline constexpr TW_UINT16 TWON_ENUMERATION = 4;
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
inline constexpr TW_UINT16 TWON_RANGE = 6;
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;

// Item types.
inline constexpr TW_UINT16 TWTY_INT8 = 0x0000;
inline constexpr TW_UINT16 TWTY_INT16 = 0x0001;
inline constexpr TW_UINT16 TWTY_INT32 = 0x0002;
inline constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
inline constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
inline constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
inline constexpr TW_UINT16 TWTY_BOOL = 0x0006;
inline constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
inline constexpr TW_UINT16 TWTY_FRAME = 0x0008;
inline constexpr TW_UINT16 TWTY_STR32 = 0x0009;
inline constexpr TW_UINT16 TWTY_STR64 = 0x000A;
inline constexpr TW_UINT16 TWTY_STR128 = 0x000B;
inline constexpr TW_UINT16 TWTY_STR255 = 0x000C;

// Capabilities.
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
inline constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
inline constexpr TW_UINT16 ICAP_UNITS = 0x0102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
inline constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
inline constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
inline constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100B;
inline constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
inline constexpr TW_UINT16 CAP_CAMERAENABLED = 0x1036;
inline constexpr TW_UINT16 CAP_AUTOMATICSENSEMEDIUM = 0x103B;
inline constexpr TW_UINT16 CAP_DOUBLEFEEDDETECTION = 0x1046;
inline constexpr TW_UINT16 CAP_DOUBLEFEEDDETECTIONRESPONSE = 0x1049;
inline constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
inline constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
inline constexpr TW_UINT16 ICAP_FILTER = 0x1106;
inline constexpr TW_UINT16 ICAP_HALFTONES = 0x1109;
inline constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
inline constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
inline constexpr TW_UINT16 ICAP_XNATIVERESOLUTION = 0x1116;
inline constexpr TW_UINT16 ICAP_YNATIVERESOLUTION = 0x1117;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
inline constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
inline constexpr TW_UINT16 ICAP_BITDEPTHREDUCTION = 0x112C;
inline constexpr TW_UINT16 ICAP_MINIMUMHEIGHT = 0x1130;
inline constexpr TW_UINT16 ICAP_MINIMUMWIDTH = 0x1131;
inline constexpr TW_UINT16 ICAP_AUTODISCARDBLANKPAGES = 0x1134;
inline constexpr TW_UINT16 ICAP_NOISEFILTER = 0x1148;
inline constexpr TW_UINT16 ICAP_OVERSCAN = 0x1149;
inline constexpr TW_UINT16 ICAP_AUTOMATICBORDERDETECTION = 0x1150;
inline constexpr TW_UINT16 ICAP_AUTOMATICDESKEW = 0x1151;
inline constexpr TW_UINT16 ICAP_AUTOMATICROTATE = 0x1152;
inline constexpr TW_UINT16 ICAP_JPEGQUALITY = 0x1153;
inline constexpr TW_UINT16 ICAP_AUTOMATICLENGTHDETECTION = 0x1158;
inline constexpr TW_UINT16 ICAP_AUTOMATICCOLORENABLED = 0x1159;

// Capability values.
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;
inline constexpr TW_UINT16 TWUN_INCHES = 0;
inline constexpr TW_UINT16 TWUN_CENTIMETERS = 1;
inline constexpr TW_UINT16 TWUN_PICAS = 2;
inline constexpr TW_UINT16 TWUN_POINTS = 3;
inline constexpr TW_UINT16 TWUN_TWIPS = 4;
inline constexpr TW_UINT16 TWUN_PIXELS = 5;
inline constexpr TW_UINT16 TWUN_MILLIMETERS = 6;
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWSX_MEMORY = 2;
inline constexpr TW_UINT16 TWCP_NONE = 0;
inline constexpr TW_UINT16 TWCP_JPEG = 6;
inline constexpr TW_UINT16 TWBR_THRESHOLD = 0;
inline constexpr TW_UINT16 TWBR_HALFTONE = 1;
inline constexpr TW_UINT16 TWBR_DIFFUSION = 3;
inline constexpr TW_UINT16 TWBR_DYNAMICTHRESHOLD = 4;
inline constexpr TW_UINT16 TWFT_RED = 0;
inline constexpr TW_UINT16 TWFT_GREEN = 1;
inline constexpr TW_UINT16 TWFT_BLUE = 2;
inline constexpr TW_UINT16 TWFT_NONE = 3;
// Unlike the 16-bit values around them, TWBP_ and TWNF_ are signed 32-bit values, and two of them
// are negative.
inline constexpr TW_INT32 TWBP_DISABLE = -2;
inline constexpr TW_INT32 TWBP_AUTO = -1;
inline constexpr TW_INT32 TWNF_NONE = 0;
inline constexpr TW_INT32 TWNF_AUTO = 1;
inline constexpr TW_UINT16 TWDF_ULTRASONIC = 0;
inline constexpr TW_UINT16 TWDP_STOP = 0;
inline constexpr TW_UINT16 TWDP_STOPANDWAIT = 1;
inline constexpr TW_UINT16 TWCS_TOP = 1;
inline constexpr TW_UINT16 TWCS_BOTTOM = 2;
inline constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
inline constexpr TW_UINT16 TWPF_VANILLA = 1;
inline constexpr TW_UINT16 TWLG_USA = 13;
inline constexpr TW_UINT16 TWCY_USA = 1;

// Memory-transfer flags.
inline constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
inline constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
inline constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
inline constexpr TW_UINT32 TWMF_POINTER = 0x0008;
inline constexpr TW_UINT32 TWMF_HANDLE = 0x0010;

// Width of one element of a numeric item type; 0 for the others.
constexpr std::size_t ItemSize(TW_UINT16 item_type) {
  // TWTY_FRAME falls to the default of 0, as the string types do, so callers size frames and
  // strings separately. TWTY_BOOL gives 2 because TW_BOOL is 16-bit.
  switch (item_type) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: return 4;
    default: return 0;
  }
}

// Size of one string of a string item type (its terminator included); 0 for the others.
constexpr std::size_t StringItemSize(TW_UINT16 item_type) {
  // The sizes are the arrays' own lengths: 34, 66, 130 and 256 bytes.
  switch (item_type) {
    case TWTY_STR32: return sizeof(TW_STR32);
    case TWTY_STR64: return sizeof(TW_STR64);
    case TWTY_STR128: return sizeof(TW_STR128);
    case TWTY_STR255: return sizeof(TW_STR255);
    default: return 0;
  }
}

// Copies text into a fixed string field, cut to fit, always terminated.
template <std::size_t N>
void CopyString(char (&field)[N], const char* text) {
  // i stops at N - 1, leaving room for the terminator. text must be non-null and, if shorter than
  // the field, terminated.
  std::size_t i = 0;
  for (; i + 1 < N && text[i] != 0; ++i) field[i] = text[i];
  // Zero-fills the rest of the field, so no stale bytes follow the text. For a TW_STR32 (N = 34),
  // a 5-character text fills 0..4 and zeroes 5..33; a 40-character text copies 33 characters and
  // sets field[33] to 0.
  for (; i < N; ++i) field[i] = 0;
}

// Extended image information ids.
inline constexpr TW_UINT16 TWEI_PATCHCODE = 0x1212;
// The TWEI_ ids go in TW_INFO::InfoID within a TW_EXTIMAGEINFO list.
inline constexpr TW_UINT16 TWEI_CHAPTERNUMBER = 0x1239;
inline constexpr TW_UINT16 TWEI_DOCUMENTNUMBER = 0x123A;
inline constexpr TW_UINT16 TWEI_PAGENUMBER = 0x123B;
inline constexpr TW_UINT16 TWEI_FRAMENUMBER = 0x123D;
inline constexpr TW_UINT16 TWEI_PIXELFLAVOR = 0x123F;
inline constexpr TW_UINT16 TWEI_PAGESIDE = 0x1245;
inline constexpr TW_UINT16 TWEI_PAPERCOUNT = 0x1249;

}  // namespace pw::twain
