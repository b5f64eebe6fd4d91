# cmake -P check.cmake -DPO=<po/xx.po> -DPOT=<template> -DMERGED=<po> -DMO=<mo>
# Brings a language's catalog up to the current texts (msgmerge, in the build tree: the source's PO
# file is left alone), fails naming every text that has no translation or only a fuzzy one, checks
# the catalog with msgfmt --check (format directives, header) and compiles it.
foreach(tool msgmerge msgattrib msgfmt)
  find_program(${tool}_PROGRAM ${tool} REQUIRED)
endforeach()
set(ENV{LC_ALL} C.UTF-8)
foreach(file ${MO} ${MERGED})
  get_filename_component(dir ${file} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
endforeach()

# No fuzzy matching here: a new text that merely resembles an old one is missing, not translated.
execute_process(COMMAND ${msgmerge_PROGRAM} --quiet --no-fuzzy-matching --no-wrap ${PO} ${POT} --output-file=${MERGED}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "msgmerge ${PO} failed:\n${errors}")
endif()

set(missing "")
foreach(which untranslated only-fuzzy)
  execute_process(COMMAND ${msgattrib_PROGRAM} --${which} --no-obsolete --no-wrap ${MERGED}
    OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "msgattrib ${MERGED} failed:\n${errors}")
  endif()
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(where "")
  foreach(line IN LISTS lines)
    # The first place a text stands is enough to find it.
    if(where STREQUAL "" AND line MATCHES "^#: ([^ ]*)")
      set(where "${CMAKE_MATCH_1}")
    elseif(where STREQUAL "" AND line MATCHES "^#\\. (data/.*)")
      set(where "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^msgid \"(.+)\"$")
      if(which STREQUAL "only-fuzzy")
        string(APPEND missing "  needs review: \"${CMAKE_MATCH_1}\"   (${where})\n")
      else()
        string(APPEND missing "  no English: \"${CMAKE_MATCH_1}\"   (${where})\n")
      endif()
      set(where "")
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "${PO} lacks translations:\n${missing}"
    "Bring it up to date with `cmake --build <build dir> --target update-po`, translate, and build again.")
endif()

execute_process(COMMAND ${msgfmt_PROGRAM} --check --output-file=${MO} ${MERGED}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "msgfmt --check ${PO}:\n${errors}")
endif()
