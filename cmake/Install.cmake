# Install rules: programs on PATH, the engine driver in its own library folder, the udev rule, tmpfiles.d and the state folders.
#
#   cmake --install build/default                 # prefix /usr/local
#   DESTDIR=/tmp/stage cmake --install build/default --prefix /usr
#
# The programs link only system libraries; the scan client finds the engine
# at <bindir>/../<libdir>/pw5150 (see tools/scan/engine_location.h). The state
# folders are the fixed system folders of platform/core/root.cpp, whatever the prefix.
include(GNUInstallDirs)

if(PW5150_32BIT)
  # The 32-bit engine for the 32-bit drivers, beside the 64-bit one's folder.
  install(TARGETS PW5150 LIBRARY DESTINATION lib32/pw5150)
  return()
endif()

install(TARGETS PW5150 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pw5150)
install(TARGETS pw5150-scan pw5150-devinstall pw5150-reg pw5150-simd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md outside/simscanner/SIMULATOR.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pw5150)

# udev and systemd read /usr/lib for a distribution's files and /etc for the
# administrator's; a /usr/local install is the administrator's.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(pw_system_config_dir /usr/lib)
else()
  set(pw_system_config_dir /etc)
endif()
set(PW5150_UDEV_RULES_DIR ${pw_system_config_dir}/udev/rules.d CACHE PATH "Where the scanner's udev rule goes")
set(PW5150_TMPFILES_DIR ${pw_system_config_dir}/tmpfiles.d CACHE PATH "Where the tmpfiles.d entry for the state folders goes")
install(FILES tools/install/60-pw5150.rules DESTINATION ${PW5150_UDEV_RULES_DIR})
install(FILES tools/install/pw5150.conf DESTINATION ${PW5150_TMPFILES_DIR})

# The state folders as tmpfiles.d makes them at boot, made now as well (modes
# with the sticky bit are beyond install(DIRECTORY), hence chmod).
install(CODE [[
  foreach(entry "var/lib/pw5150 755" "var/lib/pw5150/registry 755" "var/lib/pw5150/data 1777"
                "var/log/pw5150 1777" "var/log/pw5150/engine 1777")
    separate_arguments(entry)
    list(GET entry 0 folder)
    list(GET entry 1 mode)
    set(path "$ENV{DESTDIR}/${folder}")
    message(STATUS "Folder: ${path} (${mode})")
    file(MAKE_DIRECTORY "${path}")
    execute_process(COMMAND chmod ${mode} "${path}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot set the mode of ${path}")
    endif()
  endforeach()
]])
