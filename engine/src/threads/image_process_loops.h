// The image-process thread's two loops: one side through the front chain, or both sides through both chains.
#pragma once

namespace pw::engine {

struct ScanJobState;

void RunOneSidedImageProcess(ScanJobState& job);
void RunTwoSidedImageProcess(ScanJobState& job);

}  // namespace pw::engine
