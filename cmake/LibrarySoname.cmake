# trelvo_library_soname(<variable> <name> <libraries>): the soname of lib<name>.so among <libraries> (full paths,
# as pkg-config gives them), for a program that loads the library itself (dlopen) instead of linking it.
# The soname, not the path: the file it names stays valid across the library's compatible upgrades.
function(trelvo_library_soname variable name libraries)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${name}")
  foreach(library IN LISTS libraries)
    get_filename_component(file "${library}" NAME)
    if(file MATCHES "^lib${pattern}\\.so")
      execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${library}" OUTPUT_VARIABLE headers ERROR_QUIET
        RESULT_VARIABLE status)
      if(status EQUAL 0 AND headers MATCHES "SONAME +([^\n ]+)")
        set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "No soname found for lib${name} among ${libraries}")
endfunction()
