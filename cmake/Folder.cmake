# The hardening a Debian package is expected to have, for the program's own
# code (the tests are not shipped): fortified C library calls where the
# build optimizes (the sanitizers bring checks of their own), a guarded
# stack, and for the program, relocations made read-only at start.
function(tarvik_harden name)
  if(TARVIK_SANITIZE)
    return()
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_compile_options(${name} PRIVATE -fstack-protector-strong)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${name} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
endfunction()

# One library target per folder: every .cpp file of the folder is part of it.
function(tarvik_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    tarvik_harden(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per tested folder: every .cpp file of tests/<folder>.
function(tarvik_folder_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "TARVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
