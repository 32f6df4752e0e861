# mistrel_area(NAME [SOURCES ...] [HEADERS ...] [DEPENDS ...]) makes the
# library of one area of the tree, mistrel_NAME, NAME being the area's
# directory in lower case with '_' between its parts (System/Time:
# system_time); a second area of a directory adds a word (shared_bytes).
# Sources include each other from the tree's root. An area owns the files
# of its directory that no deeper area owns, the sources it lists, the
# header beside each of them, and the HEADERS it lists from elsewhere; an
# area without SOURCES is header-only and owns just its HEADERS.
# scripts/check-layers.py checks every include against what the areas
# depend on (mistrel_layer_check below).
set(MISTREL_AREAS "" CACHE INTERNAL "")

function(mistrel_area name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPENDS" ${ARGN})
  set(target mistrel_${name})
  # Areas depend one way: an area names only areas added before it, so a
  # cycle cannot come back unnoticed.
  foreach(dep IN LISTS ARG_DEPENDS)
    if(dep MATCHES "^mistrel_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "area ${name} depends on ${dep}, which is not added before it")
    endif()
  endforeach()
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    foreach(dep IN LISTS ARG_DEPENDS)
      if(dep IN_LIST MISTREL_AREAS)
        # libMistrel.so links every area whole already; a second, plain link
        # of the same area there is refused by CMake.
        target_link_libraries(${target} PUBLIC "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:MISTREL_ALL_AREAS>>>:${dep}>")
      else()
        target_link_libraries(${target} PUBLIC ${dep})
      endif()
    endforeach()
    set(MISTREL_AREAS ${MISTREL_AREAS} ${target} CACHE INTERNAL "")
  else()
    # Header-only: nothing to archive, so it stays out of MISTREL_AREAS and
    # is linked plainly.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  # What the layer check reads of the area.
  list(TRANSFORM ARG_HEADERS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  set_target_properties(${target} PROPERTIES
    MISTREL_AREA ON
    MISTREL_AREA_DEPENDS "${ARG_DEPENDS}"
    MISTREL_AREA_HEADERS "${ARG_HEADERS}")
endfunction()

# mistrel_test(NAME SOURCES ... DEPENDS ... [LABELS ...]) makes one GoogleTest
# program; every test runs in a process of its own (the library keeps
# process-wide state). The label "concurrency" marks the tests that the
# ThreadSanitizer configuration runs; the target mistrel_concurrency_tests
# builds just those programs. Every test needs the temporary directory
# (fixture mistrel_temp_directory, tests/CMakeLists.txt).
add_custom_target(mistrel_concurrency_tests)

function(mistrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "MISTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      FIXTURES_REQUIRED mistrel_temp_directory
      LABELS "${ARG_LABELS}")
  if("concurrency" IN_LIST ARG_LABELS)
    add_dependencies(mistrel_concurrency_tests ${name})
  endif()
endfunction()

# mistrel_java(TARGET CLASSES_DIR SOURCES ...) compiles Java sources, with the
# app's two classes in jni/java, into CLASSES_DIR on the build machine.
function(mistrel_java target classes)
  set(sources
    ${PROJECT_SOURCE_DIR}/jni/java/com/vellicor/vlx/tallomar/cISFStore.java
    ${PROJECT_SOURCE_DIR}/jni/java/com/vellicor/vlx/tallomar/cVMDLFile.java
    ${ARGN})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -d ${classes} ${sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources}
    COMMENT "Compiling the Java classes of ${target}")
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

# mistrel_layer_check() writes what scripts/check-layers.py reads (every
# target of the tree: its kind, directory, sources, dependencies and include
# directories) to layers.txt in the build tree, and adds the CTest test
# check_layers, which runs the script over it. Called once every target is
# made.
function(mistrel_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    mistrel_collect_targets("${subdirectory}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(mistrel_layer_check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  mistrel_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  set(manifest "root\t${PROJECT_SOURCE_DIR}\n")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE inside)
    if(type STREQUAL "UTILITY" OR NOT inside)
      continue()
    endif()
    get_target_property(area ${target} MISTREL_AREA)
    if(area)
      set(kind area)
      get_target_property(links ${target} MISTREL_AREA_DEPENDS)
    else()
      set(kind program)
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    string(APPEND manifest "target\t${target}\t${kind}\t${dir}\n")
    get_target_property(sources ${target} SOURCES)
    if(sources)
      foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
        string(APPEND manifest "source\t${source}\n")
      endforeach()
    endif()
    if(area)
      get_target_property(headers ${target} MISTREL_AREA_HEADERS)
      foreach(header IN LISTS headers)
        cmake_path(NORMAL_PATH header)
        string(APPEND manifest "header\t${header}\n")
      endforeach()
    endif()
    if(links)
      foreach(link IN LISTS links)
        string(APPEND manifest "link\t${link}\n")
      endforeach()
    endif()
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    if(includes)
      foreach(include IN LISTS includes)
        string(APPEND manifest "include\t${include}\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/layers.txt" "${manifest}")
  add_test(NAME check_layers
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers.py ${CMAKE_BINARY_DIR}/layers.txt)
endfunction()
