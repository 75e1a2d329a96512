# Helpers shared by the folders' CMakeLists.

# margino_system_library(NAME SOURCES... [DEPS ...]): a library of the system,
# which sees only platform/ and the system's folders.
function(margino_system_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${MARGINO_SYSTEM_INCLUDE})
  target_link_libraries(${name} PUBLIC marginohost ${ARG_DEPS})
endfunction()

# margino_add_tests(NAME SOURCES... [LIBS ...]): one GoogleTest program; its
# cases are registered with CTest one by one.
function(margino_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(MARGINO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  endif()
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "MARGINO_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# margino_add_bench(NAME SOURCES... [LIBS ...]): a Google Benchmark program;
# its sources live in bench/.
function(margino_add_bench name)
  if(NOT MARGINO_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# margino_add_to_every_program(DIR OBJLIB): adds an object library's objects
# to every executable defined in DIR and the folders below it.
function(margino_add_to_every_program dir objlib)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE $<TARGET_OBJECTS:${objlib}>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    margino_add_to_every_program(${sub} ${objlib})
  endforeach()
endfunction()
