# Compiler settings shared by every target of the project.

# Builds that anyone can repeat bit for bit: the same commit gives the same Windows programs
# whatever the folder it is built in and whenever it is built. No folder of the build machine
# goes into a binary (file names that reach __FILE__ or debug information are written relative
# to the tree; the build folder is mapped last because GCC tries the last mapping first and the
# build folder may lie inside the source tree), and the linker writes no time stamp into the PE
# header (it would write the time of the link, or SOURCE_DATE_EPOCH when set). The native build
# keeps real paths for its debugger unless GLIMRA_PATH_FREE asks for the same.
option(GLIMRA_PATH_FREE "Keep the build machine's folders out of native binaries too" OFF)
if(WIN32 OR GLIMRA_PATH_FREE)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/)
endif()
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
  # Sections start on page boundaries in the file as in memory, so the loader can map the
  # program instead of reading it: Wine reads a program whose sections are not page-aligned
  # into private memory, all of it (code, tables, debug sections), for the life of the process.
  add_link_options(-Wl,--file-alignment=4096)
endif()

function(glimra_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow
                                           -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)
  # GCC 12 reports false overlaps in inlined std::string concatenation at -O3 (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                 _WIN32_WINNT=0x0601 WINVER=0x0601)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# A GoogleTest binary; under the Windows build CTest runs it through Wine.
function(glimra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  glimra_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} glimra_test_support gmock gtest_main)
  if(WIN32)
    # Tests look into image lists with more of the library than the programs bind late.
    target_link_libraries(${name} PRIVATE comctl32)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 LABELS windows)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60 LABELS native)
  endif()
endfunction()

# A library of one source folder under src/. It shows its users that folder only: a header of
# another library is reachable only through a library it links, so an include that points up
# the layers (platform reaching into the engine, say) fails to compile instead of creeping in.
function(glimra_library name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/expose/${L_FOLDER})
  if(NOT EXISTS ${root}/${L_FOLDER})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${L_FOLDER} ${root}/${L_FOLDER} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  glimra_defaults(${name})
endfunction()
