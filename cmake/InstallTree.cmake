# install_tree(BUILD_DIR PREFIX): a fresh `cmake --install` of the build into PREFIX, for the
# checks of the installed files; fails the check when the install fails.
function(install_tree build_dir prefix)
  file(REMOVE_RECURSE ${prefix})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${build_dir} --prefix ${prefix}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
endfunction()
