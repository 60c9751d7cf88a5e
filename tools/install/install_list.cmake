# Run by the install (cmake/Install.cmake): lists what the install made, for the wrapper's record that its uninstall reads.
#
# Only an install that asks for it, with PW5150_INSTALL_LIST naming a file,
# writes a list: `./pw5150.sh install` asks for it on its real install. Any
# other install (a packager's staged one, a test's) writes nothing of its
# own, so that no such install can change what an uninstall removes.
#
# The list names the installed files (as cmake's manifest does) and the
# folders the install had to make for them (a prefix's lib/pw5150,
# /etc/udev/rules.d where udev had none), as the installed system has them
# (without DESTDIR), one to a line after its kind and a tab:
#
#   file	/usr/local/bin/pw5150-scan
#   folder	/usr/local/lib/pw5150
#
# A folder that was there before the install is never listed, so an uninstall
# leaves the system's own folders alone.

# Notes which of `folders` and their parents are missing now, in
# pw_folders_missing of the caller's scope.
function(pw_folders_before)
  set(missing "")
  foreach(folder IN LISTS ARGN)
    set(at "${folder}")
    while(NOT at STREQUAL "/" AND NOT at STREQUAL "")
      if(NOT EXISTS "${at}")
        list(APPEND missing "${at}")
      endif()
      cmake_path(GET at PARENT_PATH at)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES missing)
  set(pw_folders_missing "${missing}" PARENT_SCOPE)
endfunction()

# Writes the list PW5150_INSTALL_LIST names, when it names one: the files
# installed so far and the folders that were missing before and are there now.
function(pw_install_list_write)
  if("$ENV{PW5150_INSTALL_LIST}" STREQUAL "")
    return()
  endif()
  string(REGEX REPLACE "/+$" "" destdir "$ENV{DESTDIR}")
  string(LENGTH "${destdir}" destdir_length)
  set(text "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(APPEND text "file\t${file}\n")
  endforeach()
  foreach(folder IN LISTS pw_folders_missing)
    # The staging folder itself and what lies above it are the packager's.
    string(FIND "${folder}" "${destdir}/" below)
    if(IS_DIRECTORY "${folder}" AND below EQUAL 0)
      string(SUBSTRING "${folder}" ${destdir_length} -1 folder)
      string(APPEND text "folder\t${folder}\n")
    endif()
  endforeach()
  file(WRITE "$ENV{PW5150_INSTALL_LIST}" "${text}")
endfunction()
