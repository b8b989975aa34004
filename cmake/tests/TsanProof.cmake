# The ThreadSanitizer stage's own proof (LUMENVALE_TSAN builds only): a small program whose
# worker races a queued call on the GUI thread must be reported with .ci/tsan.supp in force, and
# the same value handed over through the event queue must not (TsanProofTest.cmake).
add_executable(tsan_slot_race ${CMAKE_CURRENT_LIST_DIR}/TsanSlotRace.cpp)
target_link_libraries(tsan_slot_race PRIVATE Qt6::Core lumenvale_warnings)
foreach(case race handover)
  if(case STREQUAL "race")
    set(name ThreadSanitizerProof.AWorkerWritingWhileAQueuedCallReadsIsReported)
  else()
    set(name ThreadSanitizerProof.ValuesHandedOverThroughTheEventQueueAreNotReported)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tsan_slot_race>
                   -DSUPPRESSIONS=${PROJECT_SOURCE_DIR}/.ci/tsan.supp -DWORK_DIR=${CMAKE_BINARY_DIR}/Testing
                   -DCASE=${case} -P ${CMAKE_CURRENT_LIST_DIR}/TsanProofTest.cmake)
endforeach()
