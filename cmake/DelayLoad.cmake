# System libraries bound when first called instead of at the start (what MSVC calls delay
# loading). A resident program pays for every library it imports from its first moment: the
# library's own memory, and under Wine the Unix libraries behind it (the TLS stack behind
# wininet, the theming behind comctl32). Each library here has a list of the functions the
# programs call, cmake/delayload/NAME.def; dlltool makes an import library from it whose calls
# go through the runtime's __delayLoadHelper2 the first time.
#
# dlltool names the library's symbols (__DLL_HANDLE_..., __IAT_..., __INT_...) and its members
# after the output path it is given, and the programs keep those symbols. It therefore runs in the
# output folder and gets a bare file name: a path would put the build folder into the programs,
# and two builds in different folders would differ.
function(glimra_delay_loaded name)
  set(def ${PROJECT_SOURCE_DIR}/cmake/delayload/${name}.def)
  set(folder ${CMAKE_BINARY_DIR}/delayload)
  set(lib_name lib${name}_delayed.a)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(
    OUTPUT ${folder}/${lib_name}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib_name}
    WORKING_DIRECTORY ${folder}
    DEPENDS ${def}
    VERBATIM)
  add_custom_target(${name}_delayed_lib DEPENDS ${folder}/${lib_name})
  add_library(glimra_delayed_${name} INTERFACE)
  add_dependencies(glimra_delayed_${name} ${name}_delayed_lib)
  target_link_libraries(glimra_delayed_${name} INTERFACE ${folder}/${lib_name})
endfunction()

if(WIN32)
  foreach(name comctl32 comdlg32 wininet ws2_32 winmm msimg32)
    glimra_delay_loaded(${name})
  endforeach()
endif()
