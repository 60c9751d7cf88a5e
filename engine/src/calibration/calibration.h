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

// Shading: reads the calibration format and image, sends one gain per pixel and channel.
bool DoCalibration(IoObject& io, const CScanner& model, const ScanParameter& scan);
// Lamp on when off; false with 164/2009 while it warms up.
bool CheckLampWarmUp(IoObject& io);
// The colour matrix of the job's adjusted parameters.
bool SendColorMatrix(IoObject& io, const CScanner& model);
// The gamma tables of the job, as the device takes them.
bool SendSetupGammaTables(IoObject& io, const CScanner& model);

std::uint16_t EncodeMatrixCoefficient(double x);
std::uint16_t TrimmedMean(std::uint16_t* values, std::uint32_t count);
std::uint32_t GreatestCommonDivisor(std::uint32_t a, std::uint32_t b);
std::uint32_t LeastCommonMultiple(std::uint32_t a, std::uint32_t b);

}  // namespace pw::engine
