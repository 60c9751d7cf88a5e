# The engine's concerns (folders of src/) in layers, lowest first. A concern
# includes the headers of concerns on earlier lines only, never of one on its
# own line or a later one; the include-boundary test checks this.
set(PW_ENGINE_LAYERS
  "host"                                # byte order, processor features
  "debug_log|status"                    # the debug log; the status pair and table
  "pipe|transport"                      # the job's pipes; the device conversation
  "imaging"                             # the image-process chain and its stages
  "model"                               # scanner models, scan plans, window descriptor
  "devices"                             # the device list and the open device
  "device_session|scan"                 # the open scanner's data and export frame; the scan record
  "nvm|calibration"                     # non-volatile records; calibration and gamma set-up
  "tagged_data"                         # GeneralOperation and the tagged stores
  "optional_hardware|device_functions"  # imprinter, filter, multifeed; the small device functions
  "background"                          # the background raster
  "threads|reader"                      # the scan job's worker threads; the read side
  "job"                                 # scan job control
  "life_cycle")                         # the driver's life cycle, status and ability exports

# PW_ENGINE_CONCERNS: every concern, in layer order.
set(PW_ENGINE_CONCERNS)
foreach(layer ${PW_ENGINE_LAYERS})
  string(REPLACE "|" ";" members "${layer}")
  list(APPEND PW_ENGINE_CONCERNS ${members})
endforeach()
