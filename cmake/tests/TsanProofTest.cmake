# cmake -DPROGRAM=<tsan_slot_race> -DSUPPRESSIONS=<.ci/tsan.supp> -DWORK_DIR=<scratch folder>
#       -DCASE=race|handover -P TsanProofTest.cmake
#
# What the ThreadSanitizer stage can see, with the project's own suppressions in force:
#   race      a worker that writes a value while a queued call reads it on the GUI thread is
#             reported, naming the call and QObject::event beneath it; a suppression of
#             QObject::event would hide it (why the file has none)
#   handover  a value written before it is handed over (a queued call, a blocking queued call
#             that returns a result, a posted event) is not reported
cmake_minimum_required(VERSION 3.25)
foreach(variable PROGRAM SUPPRESSIONS WORK_DIR CASE)
  if(NOT ${variable})
    message(FATAL_ERROR "TsanProofTest.cmake needs -D${variable}=...")
  endif()
endforeach()

# Runs the program in mode with the suppressions file; sets <prefix>_result and <prefix>_output.
function(run_mode prefix mode suppressions)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "TSAN_OPTIONS=halt_on_error=1:suppressions=${suppressions}"
                          ${PROGRAM} ${mode}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
  set(${prefix}_result "${result}" PARENT_SCOPE)
  set(${prefix}_output "${output}" PARENT_SCOPE)
endfunction()

set(problems "")
if(CASE STREQUAL "race")
  run_mode(plain race ${SUPPRESSIONS})
  if(plain_result EQUAL 0)
    string(APPEND problems "the race ran to its end unreported\n")
  endif()
  foreach(expected "WARNING: ThreadSanitizer: data race" "readOnGuiThread" "QObject::event")
    string(FIND "${plain_output}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND problems "the report does not name '${expected}'\n")
    endif()
  endforeach()
  file(READ ${SUPPRESSIONS} lines)
  file(WRITE ${WORK_DIR}/tsan-with-qobject-event.supp "${lines}\nrace:QObject::event\n")
  run_mode(hidden race ${WORK_DIR}/tsan-with-qobject-event.supp)
  if(NOT hidden_result EQUAL 0)
    string(APPEND problems "a race: line on QObject::event did not hide the race (status ${hidden_result})\n")
  endif()
elseif(CASE STREQUAL "handover")
  foreach(mode queued blocking posted)
    run_mode(run ${mode} ${SUPPRESSIONS})
    if(NOT run_result EQUAL 0)
      string(APPEND problems "${mode}: status ${run_result}\n${run_output}\n")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()

if(problems)
  message(FATAL_ERROR "${problems}\nOutput of the race:\n${plain_output}")
endif()
