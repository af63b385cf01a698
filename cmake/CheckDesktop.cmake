# Installs the build into PREFIX and checks its desktop entries (TOOL=desktop-file-validate) or
# its AppStream data with the desktop entries they launch (TOOL=appstreamcli). Says "TOOL is not
# installed: skipped" when the tool is missing.
# cmake -DBUILD_DIR=... -DPREFIX=... -DTOOL=... -P CheckDesktop.cmake
find_program(tool_path ${TOOL})
if(NOT tool_path)
  message("${TOOL} is not installed: skipped")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/InstallTree.cmake)
install_tree(${BUILD_DIR} ${PREFIX})
set(entries ${PREFIX}/share/applications/ziffel.desktop
            ${PREFIX}/share/applications/zeigbild.desktop)
set(metainfo ${PREFIX}/share/metainfo/org.ziffel.ziffel.metainfo.xml
             ${PREFIX}/share/metainfo/org.ziffel.zeigbild.metainfo.xml)
if(TOOL STREQUAL "desktop-file-validate")
  set(command ${tool_path} ${entries})
else()
  # validate-tree also checks that each component's desktop entry is there and valid.
  set(command ${tool_path} validate-tree --no-net ${PREFIX})
endif()
foreach(f IN LISTS entries metainfo)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${PREFIX})
if(NOT result EQUAL 0 OR out MATCHES "(^|\n) *[EW]:")
  message(FATAL_ERROR "${TOOL} finds fault: ${result}\n${out}")
endif()
message("${out}")
