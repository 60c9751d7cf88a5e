// The kept endorser INQUIRY data.
#include "tagged_data/endorser_inquiry.h"

namespace pw::engine::tagged_data {

EndorserInquiry& KeptEndorserInquiry() {
  static EndorserInquiry inquiry{};
  return inquiry;
}

}  // namespace pw::engine::tagged_data
