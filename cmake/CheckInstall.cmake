# Installs the build into PREFIX and checks that every file a user needs is in its place.
# cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
include(${CMAKE_CURRENT_LIST_DIR}/InstallTree.cmake)
install_tree(${BUILD_DIR} ${PREFIX})
set(expected
  bin/ziffel bin/zeigbild bin/zeigbild-sofort bin/ziffel-bericht
  share/man/man6/ziffel.6 share/man/man6/ziffel-bericht.6 share/man/man1/zeigbild.1
  share/man/man1/zeigbild-sofort.1
  share/applications/ziffel.desktop share/icons/hicolor/scalable/apps/ziffel.svg
  share/applications/zeigbild.desktop share/icons/hicolor/scalable/apps/zeigbild.svg
  share/metainfo/org.ziffel.ziffel.metainfo.xml share/metainfo/org.ziffel.zeigbild.metainfo.xml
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
foreach(line "Exec=ziffel" "Icon=ziffel" "Categories=Education;Math;" "Type=Application"
             "Actions=bericht;" "[Desktop Action bericht]" "Name=Bericht für Eltern"
             "Exec=ziffel-bericht")
  string(FIND "${entry}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# A file manager offers zeigbild for TIFF files.
file(READ ${PREFIX}/share/applications/zeigbild.desktop entry)
foreach(line "Exec=zeigbild %f" "Icon=zeigbild" "MimeType=image/tiff;" "Categories=Graphics;Viewer;")
  string(FIND "${entry}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "zeigbild's desktop entry lacks ${line}")
  endif()
endforeach()

# The report action: the helper writes the page and hands it to xdg-open (here a stand-in that
# keeps a copy), with an empty record.
file(WRITE ${PREFIX}/fake/xdg-open "#!/bin/sh\ncp \"$1\" \"$(dirname \"$0\")/opened.html\"\n")
file(CHMOD ${PREFIX}/fake/xdg-open PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${PREFIX}/fake:$ENV{PATH}"
                        "XDG_DATA_HOME=${PREFIX}/data" ${PREFIX}/bin/ziffel-bericht
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/fake/opened.html)
  message(FATAL_ERROR "ziffel-bericht: ${result} ${errors}")
endif()
file(READ ${PREFIX}/fake/opened.html page)
string(FIND "${page}" "Bericht für Eltern" at)
if(at LESS 0)
  message(FATAL_ERROR "ziffel-bericht opened no report: ${page}")
endif()
file(REMOVE_RECURSE ${PREFIX})
