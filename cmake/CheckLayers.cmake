# cmake -DSOURCE_DIR=<source root> [-DSTAMP=<file>] -P CheckLayers.cmake
# Fails when a file of a layer folder (or of a program's folder above them) includes
# ("folder/Unit.h") a folder that its own folder may not use (Layers.cmake): an include that
# points up the layers, or sideways between two layers that do not know each other. Includes are
# written from the source root, so the compiler alone would accept them.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(problems "")
set(folders ${LUMENVALE_LAYERS} ${LUMENVALE_PROGRAM_FOLDERS})
foreach(layer IN LISTS folders)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z0-9_]+/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "include[ \t]*[\"<]([A-Za-z0-9_]+)/" match "${line}")
      set(folder "${CMAKE_MATCH_1}")
      if(folder STREQUAL layer OR NOT folder IN_LIST folders)
        continue()
      endif()
      if(NOT folder IN_LIST LUMENVALE_USES_${layer})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(STRIP "${line}" line)
        string(REPLACE ";" ", " allowed "${LUMENVALE_USES_${layer}}")
        string(APPEND problems "  ${name}: ${line} (${layer}/ may use: ${allowed})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that break the layers (see README, Layout):\n${problems}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
