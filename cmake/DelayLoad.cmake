# System libraries bound when first called instead of at the start (what MSVC calls delay
# loading). A resident program pays for every library it imports from its first moment: the
# library's own memory, and under Wine the Unix libraries behind it (the TLS stack behind
# wininet, the theming behind comctl32). Each library here has a list of the functions the
# programs call, cmake/delayload/NAME.def; dlltool makes an import library from it whose calls
# go through the runtime's __delayLoadHelper2 the first time.
function(glimra_delay_loaded name)
  set(def ${PROJECT_SOURCE_DIR}/cmake/delayload/${name}.def)
  set(lib ${CMAKE_BINARY_DIR}/delayload/lib${name}_delayed.a)
  add_custom_command(
    OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delayload
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
    DEPENDS ${def}
    VERBATIM)
  add_custom_target(${name}_delayed_lib DEPENDS ${lib})
  add_library(glimra_delayed_${name} INTERFACE)
  add_dependencies(glimra_delayed_${name} ${name}_delayed_lib)
  target_link_libraries(glimra_delayed_${name} INTERFACE ${lib})
endfunction()

if(WIN32)
  foreach(name comctl32 comdlg32 wininet ws2_32 winmm msimg32)
    glimra_delay_loaded(${name})
  endforeach()
endif()
