# Shared compile settings for every target of the project.
add_library(seka_options INTERFACE)
target_compile_options(seka_options INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(SEKA_WERROR)
  target_compile_options(seka_options INTERFACE -Werror)
endif()
if(SEKA_SANITIZE)
  target_compile_options(seka_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(seka_options INTERFACE -fsanitize=address,undefined)
endif()

# seka_library(NAME folder-relative sources... DEPS ...) builds one folder's library.
# Headers are included by their path below platform/ or src/ ("engine/GameObject.h", "Core/CardsEnum.h").
function(seka_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC seka_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  string(FIND ${CMAKE_CURRENT_SOURCE_DIR} "/platform/" in_platform)
  if(in_platform GREATER -1)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform)
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
  endif()
endfunction()

# seka_test(NAME sources... DEPS ...) builds one GoogleTest suite and registers its tests with ctest.
function(seka_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE seka_options ${ARG_DEPS} GTest::gtest GTest::gmock seka_test_main)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt (each defines its own
# executables or suites), so a new folder needs no edit of a shared list.
function(seka_add_subfolders)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS */CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
