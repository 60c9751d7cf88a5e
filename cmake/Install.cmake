# Install rules: programs on PATH; the drivers, modules, stand-ins and the service program in their own library folder; the files udev, systemd, tmpfiles.d and D-Bus read; the state folders.
#
#   cmake --install build/default                 # prefix /usr/local
#   DESTDIR=/tmp/stage cmake --install build/default --prefix /usr
#
# Our shared libraries share <libdir>/pw5150: the programs find them by an
# $ORIGIN run path, so a moved prefix still works, and a module finds the others
# in its own folder; a module loaded by name is looked for there too, beside the
# platform library (platform/dylib). The scan client and pw5150-devinstall find
# them there as well (tools/devinstall/beside_program.h). The HAL service
# program lives there too; its copies, which registration puts in the program
# folder under /var/lib/pw5150, find the libraries by the module folder's
# absolute path, written into the installed program once the prefix is known.
#
# System files go where udev, systemd and D-Bus read them only with a system
# prefix (/usr: the distribution's folders under /usr/lib and /usr/share;
# /usr/local: the administrator's under /etc), or when the packager asks with
# -DPW5150_SYSTEM_FILES=ON; with any other prefix everything stays under it.
include(GNUInstallDirs)

# Libraries that the other modules find in their own folder.
macro(pw_install_libraries destination)
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${ARGN} LIBRARY DESTINATION ${destination})
endmacro()

set(PW5150_SYSTEM_FILES AUTO CACHE STRING
    "Install the udev rule, tmpfiles.d entry, unit and bus policies where the system reads them, and make the state folders: AUTO (for prefix /usr and /usr/local), ON or OFF")
set_property(CACHE PW5150_SYSTEM_FILES PROPERTY STRINGS AUTO ON OFF)

# What the install makes, named once: the rules below follow these lists, and
# the wrapper's uninstall (tools/install) reads them as written down at the
# end of this file, to remove what they name and nothing else.
#  - Below the prefix: the programs' folder (each program named pw5150-...)
#    and the folders that hold the stack's files alone.
set(pw_bindir ${CMAKE_INSTALL_BINDIR})
set(pw_module_dir ${CMAKE_INSTALL_LIBDIR}/pw5150)
set(pw_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pw5150)
#  - The files udev, tmpfiles.d and systemd read, below the folder they are
#    read from (pw_lib_config below). Each is installed from the first of
#    these that holds it: the install's own folder (the boot step's unit,
#    which names the prefix), the build's static files (tools/install), or
#    tools/install itself, by its name. The bus policies are all that
#    pw5150-static-files writes below dbus-1: one for each copy's bus name.
set(pw_lib_config_files
  udev/rules.d/60-pw5150.rules
  tmpfiles.d/pw5150.conf
  systemd/system/pw5150hs@.service
  systemd/system/pw5150-objects.service
  # Enabled as `systemctl enable` would, by a link among the installed files.
  systemd/system/multi-user.target.wants/pw5150-objects.service)
#  - The folders above the state folders, made when missing.
set(pw_above_state /var/lib /var/log)

# Where the files go is decided when installing, since `cmake --install
# --prefix` changes the prefix then; first of all, before anything is written,
# the install notes which of the folders it writes into it has yet to make
# (tools/install/install_list.cmake), for the wrapper's uninstall.
install(CODE "
  set(pw_bindir [[${pw_bindir}]])
  set(pw_module_dir [[${pw_module_dir}]])
  set(pw_doc_dir [[${pw_doc_dir}]])
  set(pw_lib_config_files [[${pw_lib_config_files}]])
  set(pw_above_state [[${pw_above_state}]])
  set(pw_sources [[${PROJECT_SOURCE_DIR}]])
  set(pw_static [[${PW5150_STATIC_FILES_DIR}]])
  set(pw_choice [[${PW5150_SYSTEM_FILES}]])
  set(pw_32bit [[${PW5150_32BIT}]])
")
install(CODE [[
  include("${pw_sources}/tools/install/install_list.cmake")
  set(pw_system OFF)
  if(pw_choice STREQUAL "ON" OR (pw_choice STREQUAL "AUTO" AND CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$"))
    set(pw_system ON)
  endif()
  # A distribution's files under /usr, the administrator's under /etc; with a
  # prefix of its own, the same folders below that prefix.
  if(NOT pw_system)
    set(pw_lib_config "${CMAKE_INSTALL_PREFIX}/lib")
    set(pw_share_config "${CMAKE_INSTALL_PREFIX}/share")
  elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
    set(pw_lib_config /usr/lib)
    set(pw_share_config /usr/share)
  else()
    set(pw_lib_config /etc)
    set(pw_share_config /etc)
  endif()
  # The state folders, as tmpfiles.d makes them at boot: one list for both.
  file(STRINGS "${pw_sources}/tools/install/pw5150.conf" pw_state_entries REGEX "^d /var/")
  set(pw_destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  if(pw_32bit)
    set(pw_leaves "${pw_destination}/lib32/pw5150")
  else()
    set(pw_leaves "${pw_destination}/${pw_bindir}" "${pw_destination}/${pw_module_dir}"
        "${pw_destination}/${pw_doc_dir}" "$ENV{DESTDIR}${pw_share_config}/dbus-1/system.d")
    foreach(file IN LISTS pw_lib_config_files)
      cmake_path(GET file PARENT_PATH folder)
      list(APPEND pw_leaves "$ENV{DESTDIR}${pw_lib_config}/${folder}")
    endforeach()
    # The state itself goes whole with the uninstall; the folders above it
    # only when the install made them.
    if(pw_system)
      foreach(folder IN LISTS pw_above_state)
        list(APPEND pw_leaves "$ENV{DESTDIR}${folder}")
      endforeach()
    endif()
  endif()
  pw_folders_before(${pw_leaves})
]])

if(PW5150_32BIT)
  # The 32-bit engine, ISIS driver and button-scan module for 32-bit hosts,
  # beside the 64-bit folder, with the 32-bit platform library they need.
  set(pw_installed_libraries pw_platform_shared PW5150 CORVANE QPPW5150)
  pw_install_libraries(lib32/pw5150 ${pw_installed_libraries})
  add_custom_target(pw_installed)
  add_dependencies(pw_installed ${pw_installed_libraries})
  install(CODE [[pw_install_list_write()]])
  return()
endif()

set(pw_installed_programs pw5150-scan pw5150-devinstall pw5150-reg pw5150-simd pw5150-properties pw5150-buttonscan
    pw5150-isis-scan)
set(pw_installed_libraries
  pw_platform_shared PW5150 PW5150LD PW5150IP pw_vbuffer_server CORVANE QPPW5150 PW5150DS PW5150ZR pw_kelutils PIXDFLTN)
pw_install_libraries(${pw_module_dir} ${pw_installed_libraries})
file(RELATIVE_PATH pw_libraries_from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/pw5150)
set_target_properties(${pw_installed_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${pw_libraries_from_bindir}")
install(TARGETS ${pw_installed_programs} RUNTIME DESTINATION ${pw_bindir})
# The service program's copies live in the program folder, away from the
# libraries: their run path names the module folder under the prefix given at
# install time (`cmake --install --prefix` may change it after configuring).
# The run path is rewritten in place, which needs room in the file for the
# longest prefix: the build tree's run path reserves it with an entry that
# names the program's own folder ($ORIGIN/./././...), and the installed
# program gets a run path of its own whole.
string(REPEAT "/." 512 pw_rpath_room)
set_target_properties(PW5150HS PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_RPATH "$ORIGIN${pw_rpath_room}")
install(TARGETS PW5150HS RUNTIME DESTINATION ${pw_module_dir})
# What the install takes from the build, and nothing else (no test program):
# `./pw5150.sh install` builds this alone, as a scan builds what it runs.
add_custom_target(pw_installed)
add_dependencies(pw_installed ${pw_installed_programs} ${pw_installed_libraries} PW5150HS pw_static_files)
install(CODE [[
  file(RPATH_SET FILE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${pw_module_dir}/PW5150HS"
       NEW_RPATH "$ORIGIN:${CMAKE_INSTALL_PREFIX}/${pw_module_dir}")
]])
install(FILES README.md outside/simscanner/SIMULATOR.md DESTINATION ${pw_doc_dir})

install(CODE [[
  # At every boot, once tmpfiles.d made the state folders, root makes the named
  # objects every account shares to scan each installed scanner, before any
  # program copy starts (the copies' template orders itself after this unit).
  # Written in a folder of this install's own: installs from one build tree
  # side by side (as tests stage them) never copy one another's half-written unit.
  string(RANDOM LENGTH 12 pw_unit_folder)
  set(pw_unit_folder "${pw_static}/objects-unit-${pw_unit_folder}")
  file(WRITE "${pw_unit_folder}/systemd/system/pw5150-objects.service"
       "[Unit]\nDescription=PW5150 scanners: the named objects every account shares\n"
       "After=systemd-tmpfiles-setup.service\n\n"
       "[Service]\nType=oneshot\nRemainAfterExit=yes\n"
       "ExecStart=${CMAKE_INSTALL_PREFIX}/${pw_bindir}/pw5150-devinstall objects\n\n"
       "[Install]\nWantedBy=multi-user.target\n")
  foreach(file IN LISTS pw_lib_config_files)
    cmake_path(GET file PARENT_PATH folder)
    cmake_path(GET file FILENAME name)
    # A link is installed as a link: the one the static files hold leads to
    # the unit beside it, which is there only once installed.
    foreach(from IN ITEMS "${pw_unit_folder}/${file}" "${pw_static}/${file}" "${pw_sources}/tools/install/${name}")
      set(source "${from}")
      if(EXISTS "${from}" OR IS_SYMLINK "${from}")
        break()
      endif()
    endforeach()
    file(INSTALL DESTINATION "${pw_lib_config}/${folder}" TYPE FILE FILES "${source}")
  endforeach()
  file(REMOVE_RECURSE "${pw_unit_folder}")
  file(GLOB pw_policies "${pw_static}/dbus-1/system.d/*.conf")
  file(INSTALL DESTINATION "${pw_share_config}/dbus-1/system.d" TYPE FILE FILES ${pw_policies})
]])
install(CODE [[
  if(pw_system)
    # The state folders as tmpfiles.d makes them at boot, made now as well
    # (modes with the sticky bit are beyond install(DIRECTORY), hence chmod).
    foreach(entry IN LISTS pw_state_entries)
      separate_arguments(entry)
      list(GET entry 1 folder)
      list(GET entry 2 mode)
      set(path "$ENV{DESTDIR}${folder}")
      message(STATUS "Folder: ${path} (${mode})")
      file(MAKE_DIRECTORY "${path}")
      execute_process(COMMAND chmod ${mode} "${path}" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "cannot set the mode of ${path}")
      endif()
    endforeach()
  endif()
  pw_install_list_write()
]])

# The lists at the top, written down for the wrapper's uninstall
# (pw5150-install-record reads them, tools/install/install_layout.h).
set(pw_layout "# What ./pw5150.sh install makes, from cmake/Install.cmake: its uninstall removes this and nothing else.\n")
string(APPEND pw_layout "programs\t${pw_bindir}\nown\t${pw_module_dir}\nown\t${pw_doc_dir}\n")
foreach(file IN LISTS pw_lib_config_files)
  string(APPEND pw_layout "lib\t${file}\n")
endforeach()
foreach(folder IN LISTS pw_above_state)
  string(APPEND pw_layout "above-state\t${folder}\n")
endforeach()
file(GENERATE OUTPUT "${PW5150_INSTALL_LAYOUT}" CONTENT "${pw_layout}")
