// CKELCorVaneOEMLLD::PollButtons: one poll of the front-panel buttons as the Buttons document.
#include <cstring>
#include <string>

#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "lld/xml_text.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

// There are three shapes. A button gives a Button element with its ID, an Event that reads Long
// when long_press is 1 and Short otherwise, and the XPath of its list item. No button but an event
// gives a bare Event. Neither gives an empty Buttons element. Button 3 gives the path
// /Scanner/Buttons/List/Item[@ID="Button3"].
std::u16string ButtonsDocument(std::int32_t button, std::int32_t long_press, std::int32_t event) {
  const auto number = [](std::int32_t value) { return Widen(std::to_string(value)); };
  std::u16string out = u"<Buttons>\r\n";
  if (button != -1) {
    out += u"<Button ID=\"" + number(button) + u"\">\r\n";
    out += u"<Event Function=\"" + number(event) + u"\">" + (long_press == 1 ? u"Long" : u"Short") + u"</Event>\r\n";
    out += u"<XPath><![CDATA[/Scanner/Buttons/List/Item[@ID=\"Button" + number(button) + u"\"]]]></XPath>\r\n";
    out += u"</Button>\r\n";
  } else if (event != -1) {
    out += u"<Event Function=\"" + number(event) + u"\"></Event>\r\n";
  }
  return out + u"</Buttons>";
}

std::uint32_t CKELCorVaneOEMLLD::PollButtons(const void* pIn, std::size_t stSizeIn, com::BSTR* pstrOut) {
  support::CFuncTraceHolder trace(*this, "PollButtons");
  // Every state from open upward passes, including scanning and calibrating; only closed answers
  // 0x8007.
  if (m_ulStatus < kStateOpen) {
    LogError("PollButtons failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  // A reload that the engine has pending is done before the poll. If it fails, the call answers
  // 0x8000 without polling.
  if (engine.ReloadRequested() &&
      !engine.Reload(m_strDevicePath, m_strEngineFile, m_ulVendorID, m_ulProductID, m_bReloadOnDemand)) {
    return LLD_E_CANNOT_CONNECT;
  }
  // A shorter or missing input polls without a sequence of the caller's.
  std::int32_t seq = -1;
  // The first four bytes are read in native order as an int32. Using memcpy puts no alignment
  // demand on pIn.
  if (pIn != nullptr && stSizeIn >= 4) std::memcpy(&seq, pIn, sizeof seq);
  std::int32_t button = -1;
  std::int32_t long_press = -1;
  std::int32_t event = -1;
  if (!engine.PollButtons(&button, &long_press, &event, seq)) {
    LogError("PollButtons failed because g_CorVaneOEMScanner.PollButtons failed with %d",
             static_cast<int>(engine.LastError()));
    // The engine's code is passed to the caller unchanged, and the output string is left
    // untouched.
    return engine.LastError();
  }
  *pstrOut = com::Bstr(std::u16string_view(ButtonsDocument(button, long_press, event))).Detach();
  return LLD_OK;
}

}  // namespace pw::lld
