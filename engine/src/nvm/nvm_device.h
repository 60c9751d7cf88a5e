// What the NVM routines work on: the open scanner's transport and model.
#pragma once

namespace pw::engine {
class CScanner;
class IoObject;
}  // namespace pw::engine

namespace pw::engine::nvm {

struct NvmDevice {
  IoObject& io;
  const CScanner& model;
};

}  // namespace pw::engine::nvm
