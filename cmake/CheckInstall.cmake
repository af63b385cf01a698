# Installs the build into PREFIX and checks that every file a user needs is in its place.
# cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  bin/ziffel bin/zeigbild bin/zeigbild-sofort
  share/man/man6/ziffel.6 share/man/man1/zeigbild.1 share/man/man1/zeigbild-sofort.1
  share/applications/ziffel.desktop share/icons/hicolor/scalable/apps/ziffel.svg
  share/doc/ziffel/LICENSE share/doc/ziffel/LICENSE.fonts share/doc/ziffel/README.md
  share/ziffel)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(program ziffel zeigbild zeigbild-sofort)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version OUTPUT_VARIABLE version
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT version MATCHES "^${program} .*GPL-2.0-or-later")
    message(FATAL_ERROR "${program} --version from the installed program: ${result} ${version}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/ziffel.desktop entry)
foreach(line "Exec=ziffel" "Icon=ziffel" "Categories=Education;Math;" "Type=Application")
  string(FIND "${entry}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
