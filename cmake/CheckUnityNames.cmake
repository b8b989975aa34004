# cmake -DBATCHES=<file> -DTARGET=<name> -DREFORM=<file> [-DSTAMP=<file>] -P CheckUnityNames.cmake
# Runs before a target's unity batches compile (UnityBuild.cmake). The batches were formed when
# the build was configured, keeping apart files that keep a file-local name of the same spelling
# (UnityNames.cmake). A file edited since may have taken a name another file of its batch keeps:
# the compiler would stop at most such meetings, but not at a function of the same name with other
# parameters, which would become an overload that a call in either file may pick silently. This
# check fails the build on every such meeting, naming both files, and touches REFORM, a file the
# configuration depends on: the next build configures again and forms batches that keep the two
# apart. No source has to change.
#
# BATCHES holds one line per source file, "<batch> <path>".
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/UnityNames.cmake)

file(STRINGS "${BATCHES}" entries)
set(problems "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^([^ ]+) (.*)$" ignored "${entry}")
  set(batch "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  lumenvale_file_local_names("${path}" names)
  foreach(name IN LISTS names)
    if(DEFINED owner_${batch}_${name})
      string(APPEND problems "  ${name}: kept by ${owner_${batch}_${name}} and by ${path} (batch ${batch})\n")
    else()
      set(owner_${batch}_${name} "${path}")
    endif()
  endforeach()
endforeach()

if(problems)
  file(TOUCH "${REFORM}")
  message(FATAL_ERROR "${TARGET}: files of one unity batch keep file-local names of the same spelling:\n"
                      "${problems}The next build forms the batches again and keeps these files apart: "
                      "run the build once more.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
