# Delay-import libraries for the system libraries that are not among Windows' known libraries
# (KnownDLLs): a name Windows does not know is looked up in the program's own folder first, and
# that folder may be one the user writes (the setup package unpacks the installer into the
# user's temporary folder). Imported through these, such a library is loaded at its first call,
# from System32 alone (runtime/core/delayloadhook.cpp), after the installer has restricted its
# search (runtime/core/systemlibraries.h). Only known libraries stay in the import table.
#
# nexora_delay_import(LIB DLLNAME): the target delayload::LIB, linked in place of LIB. Its
# exports are the functions of mingw-w64's import library libLIB.a (data exports cannot be
# delay-loaded and are left out).
find_program(NEXORA_DLLTOOL NAMES ${MINGW_TRIPLET}-dlltool REQUIRED)
find_program(NEXORA_NM NAMES ${MINGW_TRIPLET}-nm REQUIRED)

function(nexora_delay_import lib dll)
  find_library(import_${lib} NAMES lib${lib}.a REQUIRED)
  execute_process(COMMAND ${NEXORA_NM} ${import_${lib}} OUTPUT_VARIABLE symbols
                  COMMAND_ERROR_IS_FATAL ANY)
  # A function has its thunk ("T name") and its import cell ("I __imp_name").
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
  set(exports "")
  foreach(thunk ${thunks})
    string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${thunk}")
    if(symbols MATCHES " I __imp_${name}\n")
      list(APPEND exports ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES exports)
  list(SORT exports)
  if(NOT exports)
    message(FATAL_ERROR "no functions found in ${import_${lib}}")
  endif()
  list(JOIN exports "\n    " lines)
  set(folder ${CMAKE_BINARY_DIR}/delayimports)
  file(CONFIGURE OUTPUT ${folder}/${lib}.def CONTENT "LIBRARY ${dll}\nEXPORTS\n    ${lines}\n")
  set(output ${folder}/libdelay_${lib}.a)
  add_custom_command(OUTPUT ${output}
    COMMAND ${NEXORA_DLLTOOL} --input-def ${folder}/${lib}.def --output-delaylib ${output}
    DEPENDS ${folder}/${lib}.def
    COMMENT "Delay-import library for ${dll}")
  add_custom_target(delayimport_${lib} DEPENDS ${output})
  add_library(delayload_${lib} INTERFACE)
  add_dependencies(delayload_${lib} delayimport_${lib})
  target_link_libraries(delayload_${lib} INTERFACE ${output})
  add_library(delayload::${lib} ALIAS delayload_${lib})
endfunction()

nexora_delay_import(comctl32 COMCTL32.dll)
# A known library, delay-loaded for its cost alone: it brings in the print spooler, which looks
# for printers as it loads, and only the file dialogs use it (a silent run opens none).
nexora_delay_import(comdlg32 COMDLG32.dll)
nexora_delay_import(dbghelp dbghelp.dll)
nexora_delay_import(msimg32 MSIMG32.dll)
nexora_delay_import(uxtheme UxTheme.dll)
nexora_delay_import(version VERSION.dll)
nexora_delay_import(winmm WINMM.dll)
