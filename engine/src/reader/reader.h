// What scan job control asks of the read side: page resets, withdrawing, the page-end flag, MICR and the front-page total.
#pragma once

#include <cstdint>

namespace pw::engine {

class Pipe;

// StartPage: a new sheet's front page on these pipes.
void ResetReaderForFrontPage(Pipe* front, Pipe* rear, std::uint8_t adf_status);
// StartPage: the rear page of the sheet whose front page ended.
void SetReaderForRearPage(std::uint8_t adf_status);
// StartJob: a continuous-scan job on these pipes.
void ResetReaderForContinuousScan(Pipe* front, Pipe* rear, std::uint8_t adf_status);
// EndPage: drops the bytes of the current packet not yet delivered.
void ReadScanWithdrawBuffer();
// GetEOPStatus: the page has ended (later bytes are padding).
bool ReaderPageEnded();
// EndPage: a MICR packet's 12-byte record and 80 characters.
void StoreMicrData(const std::uint8_t* record, const std::uint8_t* characters);
// EndPage: bytes of a separate front page that the rear page will have as well.
void AddFrontPageBytes(std::uint32_t bytes);

}  // namespace pw::engine
