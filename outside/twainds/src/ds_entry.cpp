// The data source's exports: DS_Entry with the platform's standard calling convention, and the control surface for tests.
#include "data_source.h"
#include "platform/export.h"

using namespace pw::twain;

PW_EXPORT TW_UINT16 PW_STDCALL DS_Entry(TW_IDENTITY* origin, TW_UINT32 group, TW_UINT16 data_type, TW_UINT16 message,
                                        TW_MEMREF data) {
  return pw::twainds::TheDataSource().Entry(origin, group, data_type, message, data);
}

PW_EXPORT pw::twainds::ScriptControl* PW5150DS_Control() { return &pw::twainds::TheDataSource(); }
