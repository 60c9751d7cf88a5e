# Run by the install (cmake/Install.cmake): notes the folders the install makes, so that the uninstall takes them away again.
#
# The install's files are listed in install_manifest.txt; the folders it had
# to make for them (a prefix's lib/pw5150, /etc/udev/rules.d where udev had
# none, a staging folder's whole tree) are listed beside it, deepest first, in
# install_folders.txt, which `rmdir` reads in that order. A folder that was
# there before the install is never listed, so the uninstall leaves the
# system's own folders alone.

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

# Writes the folders that were missing and are there now into `list_file`,
# with those an earlier install from this build listed that are still there;
# named as the manifest names the files, as the installed system has them
# (a staged install's without its DESTDIR).
function(pw_folders_record list_file)
  string(REGEX REPLACE "/+$" "" destdir "$ENV{DESTDIR}")
  string(LENGTH "${destdir}" destdir_length)
  set(made "")
  if(EXISTS "${list_file}")
    file(STRINGS "${list_file}" earlier)
    foreach(folder IN LISTS earlier)
      if(IS_DIRECTORY "${destdir}${folder}")
        list(APPEND made "${folder}")
      endif()
    endforeach()
  endif()
  foreach(folder IN LISTS pw_folders_missing)
    # The staging folder itself and what lies above it are the packager's.
    string(FIND "${folder}" "${destdir}/" below)
    if(IS_DIRECTORY "${folder}" AND below EQUAL 0)
      string(SUBSTRING "${folder}" ${destdir_length} -1 folder)
      list(APPEND made "${folder}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES made)
  # A folder's parents are prefixes of its path: in descending order each
  # comes after it, so rmdir empties a tree from the inside out.
  list(SORT made ORDER DESCENDING)
  list(JOIN made "\n" text)
  if(made)
    string(APPEND text "\n")
  endif()
  file(WRITE "${list_file}" "${text}")
endfunction()

# The list beside the manifest, named as cmake names the manifest of a
# component install.
function(pw_folders_list_file build_dir out)
  if(CMAKE_INSTALL_COMPONENT)
    set(${out} "${build_dir}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt" PARENT_SCOPE)
  else()
    set(${out} "${build_dir}/install_folders.txt" PARENT_SCOPE)
  endif()
endfunction()
