# Makes the Debian package of a build with cpack, unpacks it with dpkg-deb and checks it: the
# files and their owners and modes, the control fields, the changelog and copyright, and the
# unpacked programs, which must find their data in their own tree.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... -DVERSION=... -DCPACK=... -DZEIGBILD=...
#       -DHILFE_DIR=... -P CheckPackage.cmake
# ZEIGBILD is the build's own zeigbild (its shot is the reference); HILFE_DIR is the absolute
# help folder compiled into the programs.

cmake_minimum_required(VERSION 3.25)


# Runs a command; fails unless it exits with one of the codes in EXIT (default 0).
function(run out_var)
  cmake_parse_arguments(R "" "DIR" "EXIT;COMMAND" ${ARGN})
  if(NOT R_EXIT)
    set(R_EXIT 0)
  endif()
  if(NOT R_DIR)
    set(R_DIR ${WORK})
  endif()
  execute_process(COMMAND ${R_COMMAND} WORKING_DIRECTORY ${R_DIR} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result IN_LIST R_EXIT)
    message(FATAL_ERROR "${R_COMMAND}: exit ${result}\n${output}${errors}")
  endif()
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(ignored COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}/cpack)
run(arch COMMAND dpkg --print-architecture)
string(STRIP "${arch}" arch)
file(GLOB debs ${WORK}/cpack/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, got: ${debs}")
endif()
get_filename_component(name ${debs} NAME)
if(NOT "${name}" MATCHES "^ziffel_${VERSION}-[0-9]+_${arch}\\.deb$")
  message(FATAL_ERROR "package named ${name}")
endif()
set(deb ${debs})

# Control fields: the version from the project, libraries found by dpkg-shlibdeps.
run(version COMMAND dpkg-deb -f ${deb} Version)
string(STRIP "${version}" version)
run(depends COMMAND dpkg-deb -f ${deb} Depends)
run(section COMMAND dpkg-deb -f ${deb} Section)
if(NOT "${section}" MATCHES "^education\n$")
  message(FATAL_ERROR "Section: ${section}")
endif()
foreach(library libc6 libstdc\\+\\+6)
  if(NOT "${depends}" MATCHES "(^|, )${library} \\(>= ")
    message(FATAL_ERROR "Depends lacks ${library}: ${depends}")
  endif()
endforeach()

# Every entry owned by root, directories and programs 755, other files 644, all below /usr; man
# pages gzip'd; no licence file beside the copyright.
run(listing COMMAND dpkg-deb -c ${deb})
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
set(paths "")
foreach(entry IN LISTS entries)
  if(NOT "${entry}" MATCHES "^([-d])([-rwx]+) ([^ ]+) +[0-9]+ [-0-9]+ [:0-9]+ (\\./.*)$")
    message(FATAL_ERROR "unexpected entry: ${entry}")
  endif()
  set(type ${CMAKE_MATCH_1})
  set(mode ${CMAKE_MATCH_2})
  set(owner ${CMAKE_MATCH_3})
  set(path ${CMAKE_MATCH_4})
  list(APPEND paths ${path})
  if(NOT "${owner}" STREQUAL "root/root")
    message(FATAL_ERROR "${path} owned by ${owner}")
  endif()
  set(want "rw-r--r--")
  if(type STREQUAL "d" OR path MATCHES "^\\./usr/bin/")
    set(want "rwxr-xr-x")
  endif()
  if(NOT "${mode}" STREQUAL "${want}")
    message(FATAL_ERROR "${path} has mode ${mode}, not ${want}")
  endif()
  if(NOT "${path}" MATCHES "^\\./(usr/.*)?$")
    message(FATAL_ERROR "${path} outside /usr")
  endif()
  if(type STREQUAL "-" AND path MATCHES "^\\./usr/share/man/")
    if(NOT "${path}" MATCHES "\\.gz$")
      message(FATAL_ERROR "man page not gzip'd: ${path}")
    endif()
  endif()
  if("${path}" MATCHES "/doc/ziffel/LICENSE")
    message(FATAL_ERROR "${path}: the licences belong in copyright")
  endif()
endforeach()
foreach(file
    usr/bin/ziffel usr/bin/zeigbild usr/bin/zeigbild-sofort usr/bin/ziffel-bericht
    usr/share/man/man6/ziffel.6.gz usr/share/man/man6/ziffel-bericht.6.gz usr/share/man/man1/zeigbild.1.gz
    usr/share/man/man1/zeigbild-sofort.1.gz
    usr/share/applications/ziffel.desktop usr/share/icons/hicolor/scalable/apps/ziffel.svg
    usr/share/applications/zeigbild.desktop usr/share/icons/hicolor/scalable/apps/zeigbild.svg
    usr/share/metainfo/org.ziffel.ziffel.metainfo.xml
    usr/share/metainfo/org.ziffel.zeigbild.metainfo.xml
    usr/share/ziffel/SAAHILFE.HLP
    usr/share/doc/ziffel/copyright usr/share/doc/ziffel/changelog.Debian.gz)
  if(NOT "./${file}" IN_LIST paths)
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()

run(ignored COMMAND dpkg-deb -x ${deb} ${WORK}/root)
set(root ${WORK}/root)
set(doc ${root}/usr/share/doc/ziffel)

# The changelog's latest entry is the package's version.
run(changelog COMMAND gzip -dc ${doc}/changelog.Debian.gz)
string(FIND "${changelog}" "ziffel (${version}) " at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "changelog.Debian.gz does not begin with version ${version}")
endif()

# The copyright in the machine-readable format, with the terms of the programs and both fonts.
file(READ ${doc}/copyright copyright)
string(FIND "${copyright}"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "copyright is not in the machine-readable format")
endif()
foreach(license GPL-2+ Hershey X11)
  string(FIND "${copyright}" "\nLicense: ${license}\n " at)
  if(at LESS 0)
    message(FATAL_ERROR "copyright: no text of the licence ${license}")
  endif()
endforeach()
foreach(file platform/bgi/generated_fonts.cpp platform/render/text_font.cpp)
  string(FIND "${copyright}" "\nFiles: ${file}\n" at)
  if(NOT at GREATER 0)
    message(FATAL_ERROR "copyright: no paragraph for the generated font ${file}")
  endif()
endforeach()

foreach(program ziffel zeigbild zeigbild-sofort)
  run(said COMMAND ${root}/usr/bin/${program} --version)
  if(NOT "${said}" MATCHES "^${program} .*GPL-2.0-or-later")
    message(FATAL_ERROR "${program} --version: ${said}")
  endif()
endforeach()

# The unpacked ziffel opens its first help page, started from a folder without the help file.
function(help_shot folder)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/script.txt "key Space\nwait 3000\nalt\nkey F1\nshot s\n")
  run(ignored DIR ${folder} EXIT 99
      COMMAND ${root}/usr/bin/ziffel --headless --no-mouse --clock "2026-03-02 08:15:00"
              --script script.txt)
endfunction()
help_shot(${WORK}/help)
foreach(ext txt attr)
  file(READ ${WORK}/help/s.${ext} got)
  file(READ ${SOURCE_DIR}/shell/program/tests/screens/help_page.${ext} want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "the help page of the unpacked ziffel differs (${WORK}/help/s.${ext})")
  endif()
endforeach()
# Without the packed help file it finds none, so the page above came from its own tree (unless
# a help file lies in the installed folder).
if(NOT EXISTS ${HILFE_DIR}/SAAHILFE.HLP)
  file(REMOVE ${root}/usr/share/ziffel/SAAHILFE.HLP)
  help_shot(${WORK}/no-help)
  file(READ ${WORK}/no-help/s.txt got)
  string(FIND "${got}" "SAAHILFE.HLP wurde nicht gefunden" at)
  if(NOT at GREATER 0)
    message(FATAL_ERROR "without its help file the unpacked ziffel still showed help")
  endif()
endif()

# The unpacked zeigbild shows a picture as the build's own does.
set(picture ${SOURCE_DIR}/zeigbild/tests/data/hw_packbits_rowruns_mm_64x64.tif)
foreach(which packed built)
  if(which STREQUAL "packed")
    set(program ${root}/usr/bin/zeigbild)
  else()
    set(program ${ZEIGBILD})
  endif()
  file(MAKE_DIRECTORY ${WORK}/${which})
  file(WRITE ${WORK}/${which}/script.txt "shot bild\nkey Esc\n")
  run(ignored DIR ${WORK}/${which}
      COMMAND ${program} --headless --script script.txt ${picture})
  if(NOT EXISTS ${WORK}/${which}/bild.png)
    message(FATAL_ERROR "no shot from the ${which} zeigbild")
  endif()
endforeach()
file(SHA256 ${WORK}/packed/bild.png packed)
file(SHA256 ${WORK}/built/bild.png built)
if(NOT packed STREQUAL built)
  message(FATAL_ERROR "the unpacked zeigbild shows the picture otherwise")
endif()

file(REMOVE_RECURSE ${WORK})
