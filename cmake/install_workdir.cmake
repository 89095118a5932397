# Installs the editor's working folder into the install prefix: the editor,
# zVantorileSystemFiles/ and the empty output folders. The author's files
# (Demos/, Demo_Packages/, Demo_Guides/, Demo_Keynotes/ and an edited
# html5.conf) are never touched. Each program goes in under a temporary name
# and is then renamed over the old one, so that an editor still running from
# the folder, or an install that fails half way, never meets half a program.
#
# Run by `cmake --install` with VT_BUILT_WORKDIR set to the build's working
# folder; the prefix is the install prefix (DESTDIR in front when given).
if(NOT VT_BUILT_WORKDIR)
  message(FATAL_ERROR "VT_BUILT_WORKDIR is not set")
endif()
set(to "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(from "${VT_BUILT_WORKDIR}")

# from_file -> to_file through to_file.install-new and a rename.
function(vt_replace_file from_file to_file)
  set(tmp "${to_file}.install-new")
  file(REMOVE "${tmp}")
  file(COPY_FILE "${from_file}" "${tmp}" RESULT copied)
  if(NOT copied EQUAL 0)
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "Cannot copy ${from_file} to ${tmp}: ${copied}")
  endif()
  file(RENAME "${tmp}" "${to_file}" RESULT renamed)
  if(NOT renamed EQUAL 0)
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "Cannot rename ${tmp} to ${to_file}: ${renamed}")
  endif()
  message(STATUS "Installing: ${to_file}")
endfunction()

# Everything that must be there is checked before anything is replaced.
set(required "Vantorile" "zVantorileSystemFiles/KRY" "zVantorileSystemFiles/BHY"
             "zVantorileSystemFiles/KRV" "zVantorileSystemFiles/JDT")
# The Windows programs need mingw-w64; without them the Windows packages
# cannot be made, but everything else works.
set(optional "zVantorileSystemFiles/KRX" "zVantorileSystemFiles/BHX")
foreach(f ${required})
  if(NOT EXISTS "${from}/${f}")
    message(FATAL_ERROR "${from}/${f} is not built: run cmake --build first")
  endif()
endforeach()

file(MAKE_DIRECTORY "${to}/zVantorileSystemFiles" "${to}/Demos" "${to}/Demo_Packages"
     "${to}/Demo_Guides" "${to}/Demo_Keynotes")
foreach(f ${required} ${optional})
  if(EXISTS "${from}/${f}")
    vt_replace_file("${from}/${f}" "${to}/${f}")
  else()
    message(STATUS "Not built, not installed: ${f}")
  endif()
endforeach()

# The page settings are the author's once installed.
set(conf "zVantorileSystemFiles/html5.conf")
if(EXISTS "${to}/${conf}")
  message(STATUS "Kept: ${to}/${conf}")
elseif(EXISTS "${from}/${conf}")
  vt_replace_file("${from}/${conf}" "${to}/${conf}")
endif()
