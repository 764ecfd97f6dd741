# Lists the sample setup package with 7-Zip (SEVENZIP, PACKAGE) and fails unless every file is
# listed by its name in the installation: the product's files at the top, the branding below
# "Branding/", and none below a "$_N_" folder, which 7-Zip makes of a variable of the package's own.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${SEVENZIP} l -slt ${PACKAGE} OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "7-Zip cannot list ${PACKAGE} (${result}):\n${listing}")
endif()
string(REGEX MATCHALL "\nPath = [^\n]*" lines "${listing}")
set(paths "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\nPath = " "" path "${line}")
  if(NOT "${path}" STREQUAL "${PACKAGE}")
    list(APPEND paths "${path}")
  endif()
endforeach()
foreach(path IN LISTS paths)
  if(path MATCHES "^\\$_[0-9]+_")
    message(FATAL_ERROR "listed below a variable of the package: ${path}")
  endif()
endforeach()
foreach(expected IN ITEMS NexoraInstaller.exe Tessaro.dll QuillfenSearch.exe
                          Branding/ApplicationCore.ini)
  if(NOT expected IN_LIST paths)
    list(JOIN paths "\n" all)
    message(FATAL_ERROR "not listed: ${expected}; the listing:\n${all}")
  endif()
endforeach()
list(LENGTH paths count)
message(STATUS "${PACKAGE}: ${count} files listed by their names")
