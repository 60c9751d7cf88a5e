// The button-scan application's hardware interface: IHardwareInterface, its records, enumerations and type-library identity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/picture.h"
#include "platform/com/unknown.h"

namespace pw::qppw5150 {

using com::BSTR;
using com::GUID;
using com::HRESULT;
using com::IID;
using com::REFIID;

using com::IPicture;

// Type library.
inline constexpr GUID kLibidPW5150QP4HALLib = com::GuidLiteral("{45FDCE84-1568-46FF-91D7-E5DD40630603}");
// Type-library identity: name, help strings, version 1.0 and locale. Changing any of these, or the
// GUIDs, gives COM a different library or class.
inline constexpr const char* kTypeLibName = "PW5150QP4HALLib";
inline constexpr const char* kTypeLibHelpString = "PW5150QP4HAL 1.0 Type Library";
inline constexpr std::uint16_t kTypeLibMajor = 1;
inline constexpr std::uint16_t kTypeLibMinor = 0;
inline constexpr std::uint32_t kTypeLibLocale = 0x409;
// CLSID of the scanner class that implements IHardwareInterface.
inline constexpr GUID kClsidScanner_PW5150 = com::GuidLiteral("{EC335E72-56AF-41C6-A11B-047425325AF3}");
inline constexpr const char* kScannerHelpString = "Scanner_PW5150 Class";
inline constexpr const char* kHardwareInterfaceHelpString = "IHardwareInterface Interface";
// Record members are numbered upward from here in declaration order.
inline constexpr std::uint32_t kFirstRecordMemberId = 0x40000000;

// _QPSCANMODE: bit flags of DataType and SupportedDataTypes.
enum _QPSCANMODE : std::uint32_t {
  // SupportedDataTypes may combine bits, as in BITONAL|GREY|COLOR = 0x7. OnConfig compares
  // DataType whole against single modes.
  QPSCANMODE_BITONAL = 0x1,
  QPSCANMODE_GREY = 0x2,
  QPSCANMODE_COLOR = 0x4,
  QPSCANMODE_GREY16 = 0x10,
  QPSCANMODE_COLOR48 = 0x20,
  // With DSDATA, OnConfig leaves all geometry to the wrap's ConfigureFromSourceData.
  QPSCANMODE_DSDATA = 0x80,
  QPSCANMODE_AUTOSCAN = 0x100,
  QPSCANMODE_DSUIONLY = 0x200,
  QPSCANMODE_WHITE_BG = 0x400,
  QPSCANMODE_BLACK_BG = 0x800,
  // From 0x2000 upward the flags name capabilities and scan options, not pixel formats.
  QPSCANMODE_SUPPORT_DSDATA = 0x2000,
  QPSCANMODE_SUPPORT_VRS = 0x4000,
  QPSCANMODE_USE_VRS_GAMMA = 0x8000,
  QPSCANMODE_SUPPORT_G4 = 0x10000,
  QPSCANMODE_SUPPORT_OVERSCAN = 0x20000,
  QPSCANMODE_SUPPORT_JPEG = 0x40000,
  QPSCANMODE_SUPPORT_SINGLE_PAGE = 0x80000,
  QPSCANMODE_SUPPORT_JP2 = 0x100000,
  QPSCANMODE_SUPPORT_MULTISCANNER = 0x200000,
  QPSCANMODE_VRS_SCAN_JPEG = 0x400000,
  QPSCANMODE_FB_COLOR_CORRECTION = 0x800000,
  QPSCANMODE_SUPPORT_LUCENTO_CQA = 0x1000000,
  QPSCANMODE_SUPPORT_READ_BCKG = 0x2000000,
  QPSCANMODE_SUPPORT_HW_CROP = 0x4000000,
  QPSCANMODE_SUPPORT_KEL_TWAIN = 0x8000000,
  QPSCANMODE_SUPPORT_KEL_DFDRECOVERY = 0x10000000,
  QPSCANMODE_SUPPORT_KEL_MANUALFEED = 0x20000000,
  QPSCANMODE_SUPPORT_KEL_ADF_PRGSVIEW = 0x40000000,
  // The top bit fits the std::uint32_t base, but in the int32 SupportedDataTypes field it makes
  // the value negative.
  QPSCANMODE_SUPPORT_KEL_FLB_PRGSVIEW = 0x80000000,
};

// _QPSCANHRDW: the source to scan from.
enum _QPSCANHRDW : std::uint32_t {
  // ScanHardware takes these values. Apart from UNKNOWN, each is a single bit.
  QPSCANHRDW_UNKNOWN = 0,
  QPSCANHRDW_SHEETFED = 1,
  QPSCANHRDW_FLATBED = 2,
  QPSCANHRDW_ADF = 4,
  QPSCANHRDW_TRANSPARANCY = 8,
};

// _QPSCANCOMMAND: the commands, without gaps from 0x2301000.
enum _QPSCANCOMMAND : std::uint32_t {
  // The values are contiguous, so a command's index is cmd − 0x2301000; CONFIG, 0x2301009, is
  // index 9.
  QPSCAN_INITIALIZE = 0x2301000,
  QPSCAN_UNINITIALIZE = 0x2301001,
  QPSCAN_LOAD_ADF = 0x2301002,
  QPSCAN_UNLOAD_ADF = 0x2301003,
  QPSCAN_GETADFSTATUS = 0x2301004,
  QPSCAN_GETTPASTATUS = 0x2301005,
  QPSCAN_GETLAMPSTATUS = 0x2301006,
  QPSCAN_RESETSCANNER = 0x2301007,
  QPSCAN_GETBUTTONSTATUS = 0x2301008,
  // CONFIG through FINISH are the only commands DispatchScan acts on. It answers S_OK to all
  // others without action.
  QPSCAN_CONFIG = 0x2301009,
  QPSCAN_START = 0x230100A,
  QPSCAN_SCAN = 0x230100B,
  QPSCAN_FINISH = 0x230100C,
  QPSCAN_SETLAMPON = 0x230100D,
  QPSCAN_SETLAMPOFF = 0x230100E,
  QPSCAN_SETLAMPTIMEOUT = 0x230100F,
  QPSCAN_CALIBRATE = 0x2301010,
  QPSCAN_CANCELSCAN = 0x2301011,
  QPSCAN_CUSTOMIZE_EVENT = 0x2301012,
  QPSCAN_GETINTERFACE = 0x2301013,
  QPSCAN_GETFIRMWAREVERSION = 0x2301014,
  QPSCAN_GETPADCOUNT = 0x2301015,
  QPSCAN_GETSCANCOUNT = 0x2301016,
  QPSCAN_GETDRIVERVERSION = 0x2301017,
  QPSCAN_HOMECARRIAGE = 0x2301018,
  QPSCAN_GETEXTENDEDERRORINFO = 0x2301019,
  QPSCAN_BLOCKBUTTONCALLS = 0x230101A,
  QPSCAN_UNBLOCKBUTTONCALLS = 0x230101B,
  QPSCAN_GETAUTOCROPRESULT = 0x230101C,
  QPSCAN_REAQUIRERANGES = 0x230101D,
  QPSCAN_GETADFSTATUSEX = 0x230101E,
  QPSCAN_UPDATEDEVICESETTINGS = 0x230101F,
  QPSCAN_CLEAN = 0x2301020,
  QPSCAN_GETDESKEWRESULT = 0x2301021,
  QPSCAN_GETWHITEFILLRESULT = 0x2301022,
  QPSCAN_GETACTIVECHANNEL = 0x2301023,
  QPSCAN_GETTWAINUIGUID = 0x2301024,
  QPSCAN_LLDLOADED = 0x2301025,
  QPSCAN_CISCALIBRATIONDATA = 0x2301026,
  QPSCAN_PNPDISCONNECT = 0x2301027,
  QPSCAN_PNPCONNECT = 0x2301028,
  QPSCAN_GETBORDERFILLSUPPORT = 0x2301029,
  QPSCAN_ISBORDERFILLENABLED = 0x230102A,
  QPSCAN_CONTROLBORDERFILL = 0x230102B,
  QPSCAN_GETPRESCANSUPPORT = 0x230102C,
  QPSCAN_ISPRESCANENABLED = 0x230102D,
  QPSCAN_CONTROLPRESCAN = 0x230102E,
  QPSCAN_SETPREROTATERECT = 0x230102F,
  QPSCAN_GETPXELBOUNDARY = 0x2301030,
  QPSCAN_CALIBRATE_UI = 0x2301031,
  QPSCAN_CALIBRATE_UI_GET_STATUS = 0x2301032,
  QPSCAN_DEVICE_CONNECT = 0x2301033,
  QPSCAN_DEVICE_DISCONNECT = 0x2301034,
  QPSCAN_SET_PAGE_COUNT = 0x2301035,
  QPSCAN_RECOVER_FROM_DFD_DUPLEX = 0x2301036,
  QPSCAN_GET_SER_NUMBER = 0x2301037,
  QPSCAN_LAST_CALIBRATED = 0x2301038,
  QPSCAN_GETMINHEIGHT = 0x2301039,
  QPSCAN_GETMINWIDTH = 0x230103A,
  QPSCAN_INITIALIZE_PROFILE_LIST = 0x230103B,
  QPSCAN_READ_PROFILE_LIST = 0x230103C,
  QPSCAN_WRITE_PROFILE_LIST = 0x230103D,
  // PUT_LIST_IN_FRIENDLY_NAME and SET_FRIENDLY_NUMBER rebuild the name that the FriendlyName
  // property reads.
  QPSCAN_PUT_LIST_IN_FRIENDLY_NAME = 0x230103E,
  QPSCAN_SET_FRIENDLY_NUMBER = 0x230103F,
  QPSCAN_READ_GAMMA_TABLES = 0x2301040,
  QPSCAN_REGISTER_QPX_CLIENT = 0x2301041,
  QPSCAN_UNREGISTER_QPX_CLIENT = 0x2301042,
  QPSCAN_UPDATE_QPX_LCD = 0x2301043,
  // Value carries the address of a 14-byte buffer that receives the zero-terminated network name.
  QPSCAN_GET_NETWORKNAME = 0x2301044,
  QPSCAN_SET_NETWORKNAME = 0x2301045,
  QPSCAN_GET_DHCPSTATE = 0x2301046,
  QPSCAN_SET_DHCPSTATE = 0x2301047,
  QPSCAN_GET_MACADDRESS = 0x2301048,
  QPSCAN_SET_MACADDRESS = 0x2301049,
  QPSCAN_GET_IPADDRESS = 0x230104A,
  QPSCAN_SET_IPADDRESS = 0x230104B,
  QPSCAN_GET_SUBNETMASK = 0x230104C,
  QPSCAN_SET_SUBNETMASK = 0x230104D,
  QPSCAN_GET_GATEWAY = 0x230104E,
  QPSCAN_SET_GATEWAY = 0x230104F,
  QPSCAN_GET_WIFI_SSID = 0x2301050,
  QPSCAN_SET_WIFI_SSID = 0x2301051,
  QPSCAN_GET_WIFI_CHANNEL = 0x2301052,
  QPSCAN_SET_WIFI_CHANNEL = 0x2301053,
  QPSCAN_RECOVER_FROM_DFD_SIMPLEX = 0x2301054,
  QPSCAN_CALIBRATION_IS_FILE_EXIST = 0x2301055,
  QPSCAN_CALIBRATION_RESET_DATA = 0x2301056,
  QPSCAN_CALIBRATION_DO_DATA = 0x2301057,
  QPSCAN_SET_CROP_JPEG_LIMIT_LINES = 0x2301058,
  QPSCAN_IS_16BIT_GAMMA_TABLES = 0x2301059,
  QPSCAN_READ_KEL_GAMMA_TABLES = 0x230105A,
  QPSCAN_READ_BACKGROUND_COLOR = 0x230105B,
  QPSCAN_GET_MIN_ADF_LONG_DOC_LIMIT = 0x230105C,
  QPSCAN_GET_SCANNER_TYPE = 0x230105D,
};
// 0x230105D − 0x2301000 + 1 = 0x5E = 94 commands, INITIALIZE through GET_SCANNER_TYPE.
inline constexpr std::uint32_t kQpScanCommandCount = 94;

// _QPSTATUS: an error has bit 30 or 31 set; several members share a value.
enum _QPSTATUS : std::uint32_t {
  // OK has no error bits, nor do ADF_PAGE, BACKSIDE, CARD_AVAIL, PAPEROUT, the button and event
  // bits, and CONFIGREQUEST.
  QPHARDWARE_STATUS_OK = 0,
  // FAIL equals the error mask itself, so IsQpError(FAIL) is true.
  QPHARDWARE_STATUS_FAIL = 0xC0000000,
  QPHARDWARE_STATUS_ADF_EMPTY = 0xC0000001,
  QPHARDWARE_STATUS_ADF_PAGE = 0x1,
  // BACKSIDE is a plain result: OnScan returns data with it and does not record it as the last
  // status.
  QPHARDWARE_STATUS_BACKSIDE = 0x2,
  // This status has error bits, but DispatchScan's CONFIG answers S_OK for it.
  QPHARDWARE_STATUS_LAMPWARMUP = 0xC0000003,
  // DFDRECONFIG and DRIVERBUSY share 0xC0000004, so a status cannot tell them apart and both
  // cannot be case labels in one switch.
  QPHARDWARE_STATUS_DFDRECONFIG = 0xC0000004,
  QPHARDWARE_STATUS_CARD_AVAIL = 0x10,
  QPHARDWARE_STATUS_PAPEROUT = 0x11,
  QPHARDWARE_STATUS_SUSPEND = 0xC0000012,
  QPHARDWARE_STATUS_RESUME = 0xC0000013,
  QPHARDWARE_STATUS_USERCANCEL = 0xC0000014,
  // When DOCSKEW is kept from the scan, FINISH reports it in place of its own error.
  QPHARDWARE_STATUS_DOCSKEW = 0xC0000015,
  QPHARDWARE_STATUS_NODOCPRESENT = 0xC0000016,
  QPHARDWARE_STATUS_DRIVERNOLOAD = 0xC0000017,
  QPHARDWARE_STATUS_LINKNOXFER = 0xC0000018,
  QPHARDWARE_STATUS_OCRNOXFER = 0xC0000019,
  QPHARDWARE_STATUS_INTRFCOPEN = 0xC000001A,
  QPHARDWARE_STATUS_ADF_CARD_CONFLICT = 0xC000001B,
  QPHARDWARE_STATUS_NOTSUPPORTED = 0xC000001C,
  QPHARDWARE_STATUS_DOUBLE_FEED = 0xC000001D,
  QPHARDWARE_STATUS_LOWDISKSPACE = 0xC000001E,
  QPHARDWARE_STATUS_DRIVERBUSY = 0xC0000004,
  QPHARDWARE_STATUS_PAPERJAM = 0xC0000005,
  QPHARDWARE_STATUS_LIDOPEN = 0xC0000006,
  QPHARDWARE_STATUS_NOTFOUND = 0xC0000007,
  QPHARDWARE_STATUS_HWBROKEN = 0xC0000008,
  QPHARDWARE_STATUS_POSTFAILED = 0xC0000009,
  QPHARDWARE_STATUS_INTERNALFAULT = 0xC000000A,
  QPHARDWARE_STATUS_SHIPLOCK = 0xC000000B,
  QPHARDWARE_STATUS_TIMEOUT = 0xC000000C,
  QPHARDWARE_STATUS_NOPOWER = 0xC000000D,
  QPHARDWARE_STATUS_LAMPASYNC = 0xC000000E,
  QPHARDWARE_STATUS_TPACOVER = 0xC000000F,
  QPHARDWARE_STATUS_NOT_CALIBRATION = 0xC0000010,
  QPHARDWARE_STATUS_OUT_OF_MEMORY = 0xC0000011,
  QPHARDWARE_STATUS_VRS_BUSY = 0xC000001F,
  QPHARDWARE_STATUS_BLANK_PAGE = 0xC0000020,
  QPHARDWARE_STATUS_LINK_ERROR = 0xC0000021,
  // EXTINFO has the same value as BUTTON04, 0x1000000.
  QPHARDWARE_STATUS_EXTINFO = 0x1000000,
  // SYSTEMSTART and SYSTEMSTOP have bits 30 and 31 set, so IsQpError is true for both.
  QPHARDWARE_STATUS_SYSTEMSTART = 0xFFFFFFFF,
  QPHARDWARE_STATUS_SYSTEMSTOP = 0xFFFFFFFE,
  // BUTTON00 through BUTTON07 are bits 20 to 27, each 0x100000 shifted left by its number.
  QPHARDWARE_STATUS_BUTTON00 = 0x100000,
  QPHARDWARE_STATUS_BUTTON01 = 0x200000,
  QPHARDWARE_STATUS_BUTTON02 = 0x400000,
  QPHARDWARE_STATUS_BUTTON03 = 0x800000,
  QPHARDWARE_STATUS_BUTTON04 = 0x1000000,
  QPHARDWARE_STATUS_BUTTON05 = 0x2000000,
  QPHARDWARE_STATUS_BUTTON06 = 0x4000000,
  QPHARDWARE_STATUS_BUTTON07 = 0x8000000,
  // Bit 28 is below the error bits, so CONFIGREQUEST is not an error.
  QPHARDWARE_STATUS_CONFIGREQUEST = 0x10000000,
  // EVENT00 through EVENT0A are bits 8 to 18, and CHANNELID is bit 19.
  QPHARDWARE_STATUS_EVENT00 = 0x100,
  QPHARDWARE_STATUS_EVENT01 = 0x200,
  QPHARDWARE_STATUS_EVENT02 = 0x400,
  QPHARDWARE_STATUS_EVENT03 = 0x800,
  QPHARDWARE_STATUS_EVENT04 = 0x1000,
  QPHARDWARE_STATUS_EVENT05 = 0x2000,
  QPHARDWARE_STATUS_EVENT06 = 0x4000,
  QPHARDWARE_STATUS_EVENT07 = 0x8000,
  QPHARDWARE_STATUS_EVENT08 = 0x10000,
  QPHARDWARE_STATUS_EVENT09 = 0x20000,
  QPHARDWARE_STATUS_EVENT0A = 0x40000,
  QPHARDWARE_STATUS_CHANNELID = 0x80000,
  // 0xFFF00 covers bits 8 to 19, which are all the event bits and CHANNELID.
  QPHARDWARE_STATUS_EVENTMASK = 0xFFF00,
  // 0xFF00000 is BUTTON00 through BUTTON07 together.
  QPHARDWARE_STATUS_BUTTONMASK = 0xFF00000,
  // 0xFE00000 is BUTTONMASK without BUTTON00, the bits of BUTTON01 through BUTTON07 at once.
  QPHARDWARE_STATUS_CAL_INPROGRESS = 0xFE00000,
};
inline constexpr std::uint32_t kQpStatusErrorMask = 0xC0000000;
// Example: 0xC0000015 & 0xC0000000 is nonzero, so it is an error; 0x2 & 0xC0000000 is 0, so it is
// not.
inline constexpr bool IsQpError(std::uint32_t status) { return (status & kQpStatusErrorMask) != 0; }

// Records: 32-bit little-endian fields, 4-byte aligned, no gaps.
struct _QPSCANWINDOW {
  // Window edges are absolute; OnConfig derives the sizes as xExtent − xPos and yExtent − yPos.
  std::int32_t xPos;
  std::int32_t yPos;
  std::int32_t xExtent;  // right edge, not a width
  std::int32_t yExtent;  // bottom edge, not a height
};

// Seven int32 values make 28 bytes, as the static_assert below checks.
struct _QPCLRPRCSS {
  std::int32_t Saturation;
  std::int32_t Sharpen;
  std::int32_t Hue;
  std::int32_t RedGamma;
  std::int32_t GreenGamma;
  std::int32_t BlueGamma;
  std::int32_t GreyGamma;
};

// Travels by pointer with every command. Value carries an integer or a 32-bit
// address (zero-extended in the 64-bit build, whose callers keep such buffers
// below 2 GiB); a Value below 0x10000 is never taken as an address.
struct _QPSCANINFO {
  // Every member is 4 bytes and offsets rise by 4 in declaration order; the asserts below pin each
  // one.
  std::int32_t Flatbed;
  std::int32_t Sheetfed;
  std::int32_t ADF;
  std::int32_t TPA;
  std::int32_t Endorser;
  std::int32_t OpticalXResolution;
  std::int32_t OpticalYResolution;
  std::int32_t MaxBitDepthPerPixel;
  std::int32_t BedWidth;
  std::int32_t BedHeight;
  std::int32_t ADFBedWidth;
  std::int32_t ADFBedHeight;
  std::int32_t ADFMaxPages;
  std::int32_t SupportedCompressionType;
  std::int32_t SupportedDataTypes;
  // OnConfig fills WidthPixels, WidthBytes, Lines and PixelBits from Window and DataType, except
  // in DSDATA mode.
  std::int32_t WidthPixels;
  std::int32_t WidthBytes;
  std::int32_t Lines;
  std::int32_t DataType;
  std::int32_t PixelBits;
  std::int32_t Intensity;
  std::int32_t Contrast;
  std::int32_t Threshold;
  std::int32_t Xresolution;
  std::int32_t Yresolution;
  std::int32_t RedGamma;
  std::int32_t GreenGamma;
  std::int32_t BlueGamma;
  _QPSCANWINDOW Window;
  _QPCLRPRCSS ToneMapParams;
  std::int32_t ScanHardware;
  // CUSTOMIZE_EVENT sets this field: SIMPLEX makes it 0, and DUPLEX makes it 1 when it was 0.
  std::int32_t Duplex;
  std::int32_t ColorDropOut;
  std::int32_t Negative;
  std::int32_t Mirror;
  std::int32_t AutoBack;
  std::int32_t ScanDirection;
  std::int32_t Demoire;
  std::int32_t ToneMap;
  std::int32_t Compression;
  std::int32_t RawDataFormat;
  std::int32_t RawPixelOrder;
  std::int32_t bNeedDataAlignment;
  std::int32_t DelayBetweenRead;
  std::int32_t MaxBufferSize;
  // As an integer, Value also returns the minimum width, minimum height, long-document limit and
  // scanner type to the caller.
  std::int32_t Value;
  // OnFinish clears LinesScanned, and OnConfig clears PagesScanned.
  std::int32_t LinesScanned;
  std::int32_t PagesScanned;
  std::int32_t ActiveSide;
};

static_assert(sizeof(_QPSCANWINDOW) == 16 && sizeof(_QPCLRPRCSS) == 28);
// 232 bytes = 58 int32 fields × 4: 28 plain fields, 4 in Window, 7 in ToneMapParams and 19 after
// them.
static_assert(sizeof(_QPSCANINFO) == 232);
static_assert(offsetof(_QPSCANINFO, Flatbed) == 0);
static_assert(offsetof(_QPSCANINFO, Sheetfed) == 4);
static_assert(offsetof(_QPSCANINFO, ADF) == 8);
static_assert(offsetof(_QPSCANINFO, TPA) == 12);
static_assert(offsetof(_QPSCANINFO, Endorser) == 16);
static_assert(offsetof(_QPSCANINFO, OpticalXResolution) == 20);
static_assert(offsetof(_QPSCANINFO, OpticalYResolution) == 24);
static_assert(offsetof(_QPSCANINFO, MaxBitDepthPerPixel) == 28);
static_assert(offsetof(_QPSCANINFO, BedWidth) == 32);
static_assert(offsetof(_QPSCANINFO, BedHeight) == 36);
static_assert(offsetof(_QPSCANINFO, ADFBedWidth) == 40);
static_assert(offsetof(_QPSCANINFO, ADFBedHeight) == 44);
static_assert(offsetof(_QPSCANINFO, ADFMaxPages) == 48);
static_assert(offsetof(_QPSCANINFO, SupportedCompressionType) == 52);
static_assert(offsetof(_QPSCANINFO, SupportedDataTypes) == 56);
static_assert(offsetof(_QPSCANINFO, WidthPixels) == 60);
static_assert(offsetof(_QPSCANINFO, WidthBytes) == 64);
static_assert(offsetof(_QPSCANINFO, Lines) == 68);
static_assert(offsetof(_QPSCANINFO, DataType) == 72);
static_assert(offsetof(_QPSCANINFO, PixelBits) == 76);
static_assert(offsetof(_QPSCANINFO, Intensity) == 80);
static_assert(offsetof(_QPSCANINFO, Contrast) == 84);
static_assert(offsetof(_QPSCANINFO, Threshold) == 88);
static_assert(offsetof(_QPSCANINFO, Xresolution) == 92);
static_assert(offsetof(_QPSCANINFO, Yresolution) == 96);
static_assert(offsetof(_QPSCANINFO, RedGamma) == 100);
static_assert(offsetof(_QPSCANINFO, GreenGamma) == 104);
static_assert(offsetof(_QPSCANINFO, BlueGamma) == 108);
// 112 = 28 fields × 4, directly after BlueGamma.
static_assert(offsetof(_QPSCANINFO, Window) == 112);
// 128 = 112 + the 16 bytes of Window.
static_assert(offsetof(_QPSCANINFO, ToneMapParams) == 128);
// 156 = 128 + the 28 bytes of ToneMapParams.
static_assert(offsetof(_QPSCANINFO, ScanHardware) == 156);
static_assert(offsetof(_QPSCANINFO, Duplex) == 160);
static_assert(offsetof(_QPSCANINFO, ColorDropOut) == 164);
static_assert(offsetof(_QPSCANINFO, Negative) == 168);
static_assert(offsetof(_QPSCANINFO, Mirror) == 172);
static_assert(offsetof(_QPSCANINFO, AutoBack) == 176);
static_assert(offsetof(_QPSCANINFO, ScanDirection) == 180);
static_assert(offsetof(_QPSCANINFO, Demoire) == 184);
static_assert(offsetof(_QPSCANINFO, ToneMap) == 188);
static_assert(offsetof(_QPSCANINFO, Compression) == 192);
static_assert(offsetof(_QPSCANINFO, RawDataFormat) == 196);
static_assert(offsetof(_QPSCANINFO, RawPixelOrder) == 200);
static_assert(offsetof(_QPSCANINFO, bNeedDataAlignment) == 204);
static_assert(offsetof(_QPSCANINFO, DelayBetweenRead) == 208);
static_assert(offsetof(_QPSCANINFO, MaxBufferSize) == 212);
// Value's offset matters to callers that pass addresses and integers through this one field.
static_assert(offsetof(_QPSCANINFO, Value) == 216);
static_assert(offsetof(_QPSCANINFO, LinesScanned) == 220);
static_assert(offsetof(_QPSCANINFO, PagesScanned) == 224);
static_assert(offsetof(_QPSCANINFO, ActiveSide) == 228);

// IHardwareInterface: 17 methods after IUnknown's three, each with member id
// 0x60010000 plus its position from 0.
inline constexpr std::uint32_t kFirstMethodMemberId = 0x60010000;
// The 17 ids run from 0x60010000 to 0x60010010, in the same order as the methods below.
enum class HardwareInterfaceMember : std::uint32_t {
  HasISISSupport = 0x60010000,
  FriendlyName = 0x60010001,
  ISISDriverName = 0x60010002,
  IsInstalled = 0x60010003,
  EventCount = 0x60010004,
  EventNames = 0x60010005,
  SupportedResolutions = 0x60010006,
  GetPresentation = 0x60010007,
  GetInterface = 0x60010008,
  GetDefaults = 0x60010009,
  ScanCommand = 0x6001000A,
  Scan = 0x6001000B,
  GetLastError = 0x6001000C,
  HasMFButton = 0x6001000D,
  SupportedImageCaps = 0x6001000E,
  ShortName = 0x6001000F,
  GetDevicePoperties = 0x60010010,
};

// The declaration order fixes the vtable slots and must match HardwareInterfaceMember; reordering
// breaks existing callers.
struct IHardwareInterface : com::IUnknown {
  // Interface identity that QueryInterface answers for; it must not change.
  static constexpr IID kIid = com::GuidLiteral("{09B12B6B-ED59-40BE-A55E-4FFCDD29197F}");
  using Base = com::IUnknown;
  virtual HRESULT get_HasISISSupport(std::int32_t* pVal) = 0;
  virtual HRESULT get_FriendlyName(BSTR* pVal) = 0;
  virtual HRESULT get_ISISDriverName(BSTR* pVal) = 0;
  virtual HRESULT IsInstalled(std::int32_t* Status) = 0;
  virtual HRESULT get_EventCount(std::int16_t* pVal) = 0;
  virtual HRESULT get_EventNames(BSTR* pVal) = 0;
  virtual HRESULT get_SupportedResolutions(BSTR* pVal) = 0;
  virtual HRESULT GetPresentation(std::uint32_t index, IPicture** picon) = 0;
  virtual HRESULT GetInterface(GUID* pVal) = 0;
  virtual HRESULT GetDefaults(_QPSCANINFO** pVal) = 0;
  // Status carries the device status, while the HRESULT reports only call failures.
  virtual HRESULT ScanCommand(_QPSCANCOMMAND cmd, _QPSCANINFO* pinfo, _QPSTATUS* Status) = 0;
  // For START and SCAN, written receives the bytes placed in pBuf; size bounds the read.
  virtual HRESULT Scan(_QPSCANCOMMAND cmd, _QPSCANINFO* pinfo, std::int32_t size, std::uint8_t* pBuf,
                       std::int32_t* written) = 0;
  virtual HRESULT GetLastError(std::int32_t* error, BSTR* errormsg) = 0;
  virtual HRESULT get_HasMFButton(std::int32_t* pVal) = 0;
  virtual HRESULT get_SupportedImageCaps(BSTR* pVal) = 0;
  virtual HRESULT get_ShortName(BSTR* pVal) = 0;
  virtual HRESULT GetDevicePoperties(GUID* guid) = 0;

 protected:
  // The protected, non-virtual destructor stops deletion through an interface pointer, so lifetime
  // goes through Release.
  ~IHardwareInterface() = default;
};

}  // namespace pw::qppw5150
