// The stand-alone descriptor class: its values live in the object.
#pragma once

#include "descriptor_impl.h"

namespace pw::vbuffer {

class DescriptorObject final : public com::ComObject<DescriptorImpl> {
 protected:
  DescriptorRecord* Record() override { return &record_; }

 private:
  DescriptorRecord record_{};
};

}  // namespace pw::vbuffer
