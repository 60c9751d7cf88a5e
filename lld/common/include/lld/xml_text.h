// Text from outside made safe to stand in the driver's XML documents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw::lld {

// The text up to its first NUL and at most `width` characters, with every
// character that XML 1.0 cannot carry (control characters other than tab, CR
// and LF, U+FFFE, U+FFFF, unpaired surrogates) replaced by U+FFFD. One stray
// byte from a device or the registry must not make a whole document unreadable.
std::u16string XmlSafeText(std::u16string_view text, std::size_t width = std::u16string_view::npos);

// A CDATA section holding XmlSafeText(text); a "]]>" inside is split over two
// sections so that the text cannot end the section early.
std::u16string CdataSection(std::u16string_view text);

// ASCII text as UTF-16 (the driver's fixed texts).
std::u16string Widen(std::string_view ascii);

}  // namespace pw::lld
