# Unity builds: each target of our own compiles its C++ files in batches of about
# LUMENVALE_UNITY_BATCH files, each batch one compiler run, so that the Qt, standard library and
# GoogleTest headers are read once per batch instead of once per file. lumenvale_target() enrols a
# target; lumenvale_unity_batches(), called once at the end of the top-level list, deals the
# files to batches when every target has all its sources.
#
# Files of one batch share one translation unit, so what a file keeps to itself (its anonymous
# namespace, `static` names, macros: UnityNames.cmake) meets the other files of its batch. Two
# files that keep a name of the same spelling go to different batches, so no source has to rename
# anything for the unity build. An edit after the configuration can still make two files of a
# batch meet: CheckUnityNames.cmake runs before the batches compile, fails the build naming both
# files (a meeting is always an error, never a silent overload) and has the next build deal the
# batches again.
#
# A file that must be compiled on its own (its own compile flags, or code that cannot share a
# translation unit) sets the source property SKIP_UNITY_BUILD_INCLUSION.

include(${CMAKE_CURRENT_LIST_DIR}/UnityNames.cmake)

option(LUMENVALE_UNITY "Compile each target's C++ files in batches (unity build)" ON)
set(LUMENVALE_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
if(NOT LUMENVALE_UNITY_BATCH MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "LUMENVALE_UNITY_BATCH must be a whole number from 1 up, not '${LUMENVALE_UNITY_BATCH}'")
endif()

# GCC warns when a class with external linkage derives from one in an anonymous namespace, except
# in the main file it compiles: in a unity build each source is an included file, so every test
# fixture of an anonymous namespace would warn. The warning guards headers: a build with
# -DLUMENVALE_UNITY=OFF still gives it.
if(LUMENVALE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(lumenvale_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

function(lumenvale_unity target)
  if(LUMENVALE_UNITY)
    set_property(GLOBAL APPEND PROPERTY LUMENVALE_UNITY_TARGETS ${target})
  endif()
endfunction()

# The C++ sources of `target` that may join a batch, as absolute paths.
function(lumenvale_unity_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(result "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    list(APPEND result ${source})
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The file-local names of `path`, read again only when the file or the reader changed since the
# last configuration.
file(MD5 ${CMAKE_CURRENT_LIST_DIR}/UnityNames.cmake LUMENVALE_UNITY_NAMES_READER)
function(lumenvale_unity_names_of path out)
  file(TIMESTAMP ${path} stamp "%s")
  string(APPEND stamp "-${LUMENVALE_UNITY_NAMES_READER}")
  string(MD5 key ${path})
  set(cached "${LUMENVALE_UNITY_NAMES_${key}}")
  if(cached MATCHES "^${stamp}:(.*)$")
    string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
  else()
    lumenvale_file_local_names(${path} names)
    string(REPLACE ";" "," joined "${names}")
    set(LUMENVALE_UNITY_NAMES_${key} "${stamp}:${joined}" CACHE INTERNAL "")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Deals the files to batches: each file goes to the next batch in turn (neighbours in the list,
# often one family with helpers of the same names, land apart) unless that batch is full or holds a
# file keeping one of its file-local names; then to the next batch that fits, and to a batch of its
# own when none does. Sets UNITY_GROUP on each file and writes the listing for the check.
function(lumenvale_unity_deal target sources listing_out)
  list(LENGTH sources count)
  math(EXPR batch_count "(${count} + ${LUMENVALE_UNITY_BATCH} - 1) / ${LUMENVALE_UNITY_BATCH}")
  math(EXPR capacity "(${count} + ${batch_count} - 1) / ${batch_count}")
  foreach(batch RANGE ${batch_count})
    set(size_${batch} 0)
    set(names_${batch} "")
  endforeach()
  set(listing "")
  set(index 0)
  foreach(source IN LISTS sources)
    lumenvale_unity_names_of(${source} names)
    set(chosen "")
    foreach(pass with_room any)
      foreach(step RANGE 1 ${batch_count})
        math(EXPR batch "(${index} + ${step} - 1) % ${batch_count}")
        if(pass STREQUAL "with_room" AND size_${batch} GREATER_EQUAL capacity)
          continue()
        endif()
        set(meets FALSE)
        foreach(name IN LISTS names)
          if(name IN_LIST names_${batch})
            set(meets TRUE)
            break()
          endif()
        endforeach()
        if(NOT meets)
          set(chosen ${batch})
          break()
        endif()
      endforeach()
      if(NOT chosen STREQUAL "")
        break()
      endif()
    endforeach()
    if(chosen STREQUAL "")
      set(chosen ${batch_count})
      math(EXPR batch_count "${batch_count} + 1")
      set(size_${batch_count} 0)
      set(names_${batch_count} "")
    endif()
    math(EXPR size_${chosen} "${size_${chosen}} + 1")
    list(APPEND names_${chosen} ${names})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP b${chosen})
    string(APPEND listing "b${chosen} ${source}\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(${listing_out} "${listing}" PARENT_SCOPE)
endfunction()

function(lumenvale_unity_batches)
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/unity-names)
  # The check touches this file when an edit made two files of a batch meet: the configuration
  # then runs again and deals the batches anew.
  set(reform ${dir}/reform)
  if(NOT EXISTS ${reform})
    file(MAKE_DIRECTORY ${dir})
    file(TOUCH ${reform})
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${reform})
  get_property(targets GLOBAL PROPERTY LUMENVALE_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    lumenvale_unity_sources(${target} sources)
    list(LENGTH sources count)
    if(count LESS 2)
      continue()
    endif()
    lumenvale_unity_deal(${target} "${sources}" listing)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    file(GENERATE OUTPUT ${dir}/${target}.batches CONTENT "${listing}")
    add_custom_command(
      OUTPUT ${dir}/${target}.stamp
      COMMAND ${CMAKE_COMMAND} -DBATCHES=${dir}/${target}.batches -DTARGET=${target} -DREFORM=${reform}
              -DSTAMP=${dir}/${target}.stamp -P ${CMAKE_SOURCE_DIR}/cmake/CheckUnityNames.cmake
      DEPENDS ${sources} ${dir}/${target}.batches ${CMAKE_SOURCE_DIR}/cmake/CheckUnityNames.cmake
              ${CMAKE_SOURCE_DIR}/cmake/UnityNames.cmake
      COMMENT "Checking the file-local names of ${target}'s unity batches"
      VERBATIM)
    add_custom_target(${target}_unity_names DEPENDS ${dir}/${target}.stamp)
    add_dependencies(${target} ${target}_unity_names)
  endforeach()
endfunction()
