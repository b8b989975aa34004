# cmake -DREADME=<README.md> -DPROGRAMS=<build>/programs.txt -DRUN_SCRIPT=<run.sh> -P CheckReadmePrograms.cmake
# A newcomer follows the README: every program it names as build/bin/<name>, and the designer,
# must be one that ./run.sh builds (the target lumenvale_programs, listed in programs.txt).
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
# A name followed by a slash is a folder beside the programs (help/), not a program.
string(REGEX MATCHALL "build/bin/[A-Za-z0-9_]+/?" mentions "${readme}")
list(FILTER mentions EXCLUDE REGEX "/$")
set(named lvmaker)
foreach(mention IN LISTS mentions)
  string(REPLACE "build/bin/" "" name "${mention}")
  list(APPEND named ${name})
endforeach()
list(REMOVE_DUPLICATES named)

file(STRINGS "${PROGRAMS}" programs)
set(missing "")
foreach(name IN LISTS named)
  if(NOT name IN_LIST programs)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "The README names programs that lumenvale_programs does not build: ${missing}")
endif()

file(READ "${RUN_SCRIPT}" run)
if(NOT run MATCHES "--target lumenvale_programs")
  message(FATAL_ERROR "${RUN_SCRIPT} does not build the target lumenvale_programs")
endif()
list(LENGTH named count)
message(STATUS "The README's ${count} programs are built by ./run.sh")
