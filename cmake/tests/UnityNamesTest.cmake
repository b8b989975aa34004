# cmake -P UnityNamesTest.cmake: the unity check's reader (UnityNames.cmake) finds every kind of
# file-local name our code has in UnityNamesSample.cpp.in, and nothing else.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../UnityNames.cmake)

lumenvale_file_local_names(${CMAKE_CURRENT_LIST_DIR}/UnityNamesSample.cpp.in names)
set(expected
  KEPT_MACRO KEPT_CONTINUED kept_constant kept_table kept_names kept_function kept_templated_return
  kept_template kept_template_on_two_lines kept_with_attribute kept_with_target kept_class
  kept_struct kept_enum kept_alias kept_lambda kept_raw kept_in_nested_named kept_static_in_named
  kept_static_global)
set(problems "")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST names)
    string(APPEND problems "  not found: ${name}\n")
  endif()
endforeach()
foreach(name IN LISTS names)
  if(NOT name IN_LIST expected)
    string(APPEND problems "  found but not file-local: ${name}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "The unity names reader:\n${problems}")
endif()
list(LENGTH names count)
message(STATUS "The unity names reader found the ${count} file-local names of the sample")
