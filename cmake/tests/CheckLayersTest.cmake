# cmake -DWORK_DIR=<scratch folder> -P CheckLayersTest.cmake: the layer check (CheckLayers.cmake)
# with the real table (Layers.cmake) refuses each include planted below that breaks the layers,
# naming its file, and lets the allowed ones through.
cmake_minimum_required(VERSION 3.25)
if(NOT WORK_DIR)
  message(FATAL_ERROR "CheckLayersTest.cmake needs -DWORK_DIR=<scratch folder>")
endif()
set(tree ${WORK_DIR}/check-layers-tree)
file(REMOVE_RECURSE ${tree})

# file | the folder it includes | refused
set(cases
  "discvideo/Up.cpp|distribution/CDWrite.h|refused"
  "player/Sideways.cpp|discvideo/VideoEncoder.h|refused"
  "widgets/Sideways.h|discvideo/DiscBurner.h|refused"
  "designer/Players.cpp|players/Ssetup.h|refused"
  "discvideo/Down.cpp|platform/FileOps.h|allowed"
  "distribution/Down.cpp|discvideo/DiscBurner.h|allowed"
  "designer/Down.cpp|distribution/CDWrite.h|allowed"
  "lvtool/Up.cpp|designer/SlideshowDesign.h|refused"
  "distribution/Program.cpp|lvtool/LvTool.h|refused"
  "lvtool/Down.cpp|distribution/CDWrite.h|allowed")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 included)
  file(WRITE ${tree}/${file} "#include \"${included}\"\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/../CheckLayers.cmake
                RESULT_VARIABLE result ERROR_VARIABLE report OUTPUT_QUIET)
set(problems "")
if(result EQUAL 0)
  string(APPEND problems "  the check passed a tree with includes that break the layers\n")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 included)
  list(GET fields 2 expected)
  string(FIND "${report}" "${file}: #include \"${included}\"" at)
  if(expected STREQUAL "refused" AND at LESS 0)
    string(APPEND problems "  not refused: ${file} including ${included}\n")
  elseif(expected STREQUAL "allowed" AND at GREATER_EQUAL 0)
    string(APPEND problems "  refused though allowed: ${file} including ${included}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${tree})
if(problems)
  message(FATAL_ERROR "The layer check:\n${problems}Its report:\n${report}")
endif()
message(STATUS "The layer check refused the planted includes that break the layers, and only those")
