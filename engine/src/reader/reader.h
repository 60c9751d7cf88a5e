// What scan job control asks of the read side: page resets, withdrawing, the page-end flag, MICR and the front-page total.
#pragma once

#include <cstdint>

namespace pw::engine {

class Pipe;
struct ScanJobState;

// StartPage: a new sheet's front page on these pipes.
void ResetReaderForFrontPage(ScanJobState& job, Pipe* front, Pipe* rear, std::uint8_t adf_status);
// StartPage: the rear page of the sheet whose front page ended.
void SetReaderForRearPage(ScanJobState& job, std::uint8_t adf_status);
// StartJob: a continuous-scan job on these pipes.
void ResetReaderForContinuousScan(ScanJobState& job, Pipe* front, Pipe* rear, std::uint8_t adf_status);
// EndPage: drops the bytes of the current packet not yet delivered.
void ReadScanWithdrawBuffer(ScanJobState& job);
// GetEOPStatus: the page has ended (later bytes are padding).
bool ReaderPageEnded(const ScanJobState& job);
// EndPage: a MICR packet's 12-byte record and 80 characters.
void StoreMicrData(ScanJobState& job, const std::uint8_t* record, const std::uint8_t* characters);
// EndPage: bytes of a separate front page that the rear page will have as well.
void AddFrontPageBytes(ScanJobState& job, std::uint32_t bytes);

}  // namespace pw::engine
