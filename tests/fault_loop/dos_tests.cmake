# The DOS builds' saves under the fault loop (dos_*.cpp): each runs on the
# emulated machine, so the programs of cmake/dos16 and cmake/dos32 are
# found where tests/dos finds them. FAULT_LOOP=whole runs every fault at
# every step (tools/fault-loop).
file(GLOB dos_fault_loop_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/fault_loop/dos_*.cpp)
add_executable(fault_loop_dos_tests ${dos_fault_loop_sources})
target_compile_options(fault_loop_dos_tests PRIVATE ${HOST_FLAGS})
target_link_libraries(fault_loop_dos_tests fault_loop GTest::gtest_main
                      GTest::gtest pthread)
add_dependencies(fault_loop_dos_tests dosmachine)
target_compile_definitions(fault_loop_dos_tests PRIVATE
  DOSMACHINE_BIN="$<TARGET_FILE:dosmachine>"
  DOS16_DIR="${DOS16_DIR}"
  DOS32_DIR="${DOS32_DIR}")
gtest_discover_tests(fault_loop_dos_tests DISCOVERY_TIMEOUT 60)
