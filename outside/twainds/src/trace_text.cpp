// The trace line of one triplet.
#include "trace_text.h"

#include <cstdio>
#include <map>

#include "platform/twain/twain.h"

namespace pw::twainds {

using namespace twain;

namespace {

// Prefixes 0x and pads to at least four uppercase digits: 5 gives "0x0005" and 0x12345 gives
// "0x12345". The 16-byte buffer fits 0x, eight digits and the terminator.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

}  // namespace

// The static map is built once, on first call. A capability not listed prints in hex, so an
// unknown code still yields a comparable line.
std::string CapabilityName(std::uint16_t cap) {
  static const std::map<std::uint16_t, const char*> kNames = {
      {CAP_XFERCOUNT, "CAP_XFERCOUNT"},
      {ICAP_COMPRESSION, "ICAP_COMPRESSION"},
      {ICAP_PIXELTYPE, "ICAP_PIXELTYPE"},
      {ICAP_UNITS, "ICAP_UNITS"},
      {ICAP_XFERMECH, "ICAP_XFERMECH"},
      {CAP_FEEDERENABLED, "CAP_FEEDERENABLED"},
      {CAP_FEEDERLOADED, "CAP_FEEDERLOADED"},
      {CAP_AUTOFEED, "CAP_AUTOFEED"},
      {CAP_INDICATORS, "CAP_INDICATORS"},
      {CAP_DUPLEXENABLED, "CAP_DUPLEXENABLED"},
      {CAP_CAMERAENABLED, "CAP_CAMERAENABLED"},
      {CAP_AUTOMATICSENSEMEDIUM, "CAP_AUTOMATICSENSEMEDIUM"},
      {CAP_DOUBLEFEEDDETECTION, "CAP_DOUBLEFEEDDETECTION"},
      {CAP_DOUBLEFEEDDETECTIONRESPONSE, "CAP_DOUBLEFEEDDETECTIONRESPONSE"},
      {ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS"},
      {ICAP_CONTRAST, "ICAP_CONTRAST"},
      {ICAP_FILTER, "ICAP_FILTER"},
      {ICAP_HALFTONES, "ICAP_HALFTONES"},
      {ICAP_PHYSICALWIDTH, "ICAP_PHYSICALWIDTH"},
      {ICAP_PHYSICALHEIGHT, "ICAP_PHYSICALHEIGHT"},
      {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"},
      {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"},
      {ICAP_ROTATION, "ICAP_ROTATION"},
      {ICAP_THRESHOLD, "ICAP_THRESHOLD"},
      {ICAP_BITDEPTHREDUCTION, "ICAP_BITDEPTHREDUCTION"},
      {ICAP_MINIMUMHEIGHT, "ICAP_MINIMUMHEIGHT"},
      {ICAP_MINIMUMWIDTH, "ICAP_MINIMUMWIDTH"},
      {ICAP_AUTODISCARDBLANKPAGES, "ICAP_AUTODISCARDBLANKPAGES"},
      {ICAP_NOISEFILTER, "ICAP_NOISEFILTER"},
      {ICAP_OVERSCAN, "ICAP_OVERSCAN"},
      {ICAP_AUTOMATICBORDERDETECTION, "ICAP_AUTOMATICBORDERDETECTION"},
      {ICAP_AUTOMATICDESKEW, "ICAP_AUTOMATICDESKEW"},
      {ICAP_AUTOMATICROTATE, "ICAP_AUTOMATICROTATE"},
      {ICAP_JPEGQUALITY, "ICAP_JPEGQUALITY"},
      {ICAP_AUTOMATICLENGTHDETECTION, "ICAP_AUTOMATICLENGTHDETECTION"},
      {ICAP_AUTOMATICCOLORENABLED, "ICAP_AUTOMATICCOLORENABLED"},
  };
  const auto found = kNames.find(cap);
  return found != kNames.end() ? found->second : Hex(cap);
}

// Indexes by the TWTY value: INT8 is 0 and STR255 is 12, so this table's order must follow that
// numbering. Item types from 13 up print in hex.
std::string TypeName(std::uint16_t item_type) {
  static const char* const kTypes[] = {"INT8",  "INT16", "INT32", "UINT8", "UINT16", "UINT32", "BOOL",
                                       "FIX32", "FRAME", "STR32", "STR64", "STR128", "STR255"};
  return item_type < std::size(kTypes) ? kTypes[item_type] : Hex(item_type);
}

// TWON values outside the four known containers print in hex.
std::string ContainerName(std::uint16_t con_type) {
  switch (con_type) {
    case TWON_ARRAY: return "ARRAY";
    case TWON_ENUMERATION: return "ENUMERATION";
    case TWON_ONEVALUE: return "ONEVALUE";
    case TWON_RANGE: return "RANGE";
    default: return Hex(con_type);
  }
}

// A set that could not be read ends the line with "unreadable". An empty set prints "-" after the
// container and type. Otherwise the value is decoded by item type.
std::string SetLine(std::uint16_t cap, const std::optional<CapabilitySet>& set) {
  std::string line = "SET " + CapabilityName(cap);
  if (!set) return line + " unreadable";
  line += " " + ContainerName(set->con_type) + " " + TypeName(set->item_type) + " ";
  if (set->empty) return line + "-";
  switch (set->item_type) {
    // The casts keep only the low bits as a signed value, so an INT16 item of 0xFFFF prints -1
    // instead of 65535.
    case TWTY_INT8: return line + std::to_string(static_cast<std::int8_t>(set->item));
    case TWTY_INT16: return line + std::to_string(static_cast<std::int16_t>(set->item));
    case TWTY_INT32: return line + std::to_string(static_cast<std::int32_t>(set->item));
    // The low 16 bits are read as the signed whole part and the high 16 as the fraction. The
    // fraction prints as its raw count after a colon. For example, 0x8000012C gives whole 300 and
    // fraction 32768, so "300:32768", while 300 alone prints "300".
    case TWTY_FIX32: {
      const auto whole = static_cast<std::int16_t>(set->item & 0xFFFF);
      const auto frac = static_cast<std::uint16_t>(set->item >> 16);
      return line + std::to_string(whole) + (frac != 0 ? ":" + std::to_string(frac) : "");
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255: return line + "\"" + set->text + "\"";
    // Unsigned types, BOOL, FRAME and unknown types all print the item as an unsigned decimal.
    default: return line + std::to_string(set->item);
  }
}

// The lookup key puts the data type in the high 16 bits and the message in the low 16. The group
// is not part of the key and appears only in the fallback line.
std::string TripletLine(std::uint32_t group, std::uint16_t data_type, std::uint16_t message) {
  static const std::map<std::uint32_t, const char*> kNames = {
      {DAT_IDENTITY << 16 | MSG_OPENDS, "OPENDS"},
      {DAT_IDENTITY << 16 | MSG_CLOSEDS, "CLOSEDS"},
      {DAT_IDENTITY << 16 | 0x8001, "IDENTITY"},
      {DAT_ENTRYPOINT << 16 | MSG_SET, "ENTRYPOINT"},
      {DAT_USERINTERFACE << 16 | MSG_ENABLEDS, "ENABLEDS"},
      {DAT_USERINTERFACE << 16 | MSG_DISABLEDS, "DISABLEDS"},
      {DAT_PENDINGXFERS << 16 | MSG_ENDXFER, "ENDXFER"},
      {DAT_PENDINGXFERS << 16 | MSG_RESET, "RESETXFERS"},
      {DAT_SETUPMEMXFER << 16 | MSG_GET, "SETUPMEMXFER"},
      {DAT_STATUS << 16 | MSG_GET, "STATUS"},
      {DAT_EVENT << 16 | MSG_PROCESSEVENT, "PROCESSEVENT"},
      {DAT_CUSTOMDSDATA << 16 | MSG_SET, "CUSTOMDSDATA"},
      {DAT_IMAGEINFO << 16 | MSG_GET, "IMAGEINFO"},
      {DAT_IMAGELAYOUT << 16 | MSG_GET, "GET IMAGELAYOUT"},
      {DAT_IMAGELAYOUT << 16 | MSG_SET, "SET IMAGELAYOUT"},
      {DAT_IMAGEMEMXFER << 16 | MSG_GET, "IMAGEMEMXFER"},
      {DAT_GRAYRESPONSE << 16 | MSG_SET, "GRAYRESPONSE"},
      {DAT_RGBRESPONSE << 16 | MSG_SET, "RGBRESPONSE"},
      {0x8001u << 16 | MSG_GET, "PAGEINFO"},
  };
  // For example, DAT_STATUS with MSG_GET builds the key (DAT_STATUS << 16) | MSG_GET, which maps
  // to "STATUS".
  const auto found = kNames.find(static_cast<std::uint32_t>(data_type) << 16 | message);
  if (found != kNames.end()) return found->second;
  // This runs only after the lookup misses, so ENABLEDS and DISABLEDS keep their names. Any other
  // user-interface message prints as CONTROL with its hex.
  if (data_type == DAT_USERINTERFACE) return "CONTROL " + Hex(message);
  return "TRIPLET " + Hex(group) + " " + Hex(data_type) + " " + Hex(message);
}

}  // namespace pw::twainds
