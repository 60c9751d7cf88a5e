// Host calibration and the set-up tables the scan sends before image data flows.
//
// Callers hold the device access lock. On a failed device command the
// transport keeps the error number for the caller to map.
#pragma once

#include <cstdint>

#include "model/scan_parameter.h"

namespace pw::engine {

class CScanner;
class IoObject;
struct ScanJobState;

// Shading: reads the calibration format and image, sends one gain per pixel and channel.
// `scan` is the parameter set the caller drives the device with (its ScanMethod
// decides the endorser step); the per-channel choice and the preview test read
// job.IOScanParameter, the one-channel target job.APScanParameter. Allocation
// failures record 127/2006; a format whose image cannot be taken apart leaves
// error 2020 on the transport.
bool DoCalibration(IoObject& io, const CScanner& model, const ScanJobState& job, const ScanParameter& scan);
// Lamp on when off; false with 164/2009 while it warms up (2009 is also left as
// the transport's error number); a failed lamp read or command records its own pair.
bool CheckLampWarmUp(IoObject& io);
// The colour matrix of the job's adjusted parameters (job.IOScanParameter).
bool SendColorMatrix(IoObject& io, const CScanner& model, const ScanJobState& job);
// The gamma tables of the job, as the device takes them: chosen by
// job.IOScanParameter, adjusted by the model with job.APScanParameter.
// A one-channel scan whose colour filter has no stored table leaves 2005.
bool SendSetupGammaTables(IoObject& io, const CScanner& model, const ScanJobState& job);

// The fixed-point value (sign bit 12, integer part modulo 4 in bits 10..11,
// thousandths in bits 0..9); the device takes it big-endian.
std::uint16_t EncodeMatrixCoefficient(double x);
// Mean of a column after cutting a third of its first count - 1 values (count
// taken as 8 bits); reorders `values`.
std::uint16_t TrimmedMean(std::uint16_t* values, std::uint32_t count);
std::uint32_t GreatestCommonDivisor(std::uint32_t a, std::uint32_t b);
// 0 when both are 0.
std::uint32_t LeastCommonMultiple(std::uint32_t a, std::uint32_t b);

}  // namespace pw::engine
