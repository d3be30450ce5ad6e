# Checks that every path a page of docs/ names exists, so that the pages
# follow the tree when files move.
#
#   cmake -DSOURCE_DIR=<repository> -DBINARY_DIR=<build> -P docs/CheckPaths.cmake
#
# A path is a code span (`...`) made of letters, digits and . _ - + / *
# that holds a slash: it is looked for from the repository root, then from
# the framework's include root (plugins/filter/PluginBase/, so that include
# names such as ui/Translator.h count), a path under build/ in the build
# folder; one with * must match a file. A code span that names a source
# file without a folder (FilterRun.cpp) is refused: which file it means is
# not checked. Link targets, [text](target), are looked for from the page's
# own folder; in README.md only the links are checked (its other code spans
# name what the demo and the build make).
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(framework_root ${SOURCE_DIR}/plugins/filter/PluginBase)
file(GLOB pages ${SOURCE_DIR}/docs/*.md)
set(problems "")
set(checked 0)

function(_exists path out)
  set(found FALSE)
  set(bases ${SOURCE_DIR} ${framework_root})
  if(path MATCHES "^build/")
    string(REGEX REPLACE "^build/" "" path "${path}")
    set(bases ${BINARY_DIR})
  endif()
  foreach(base IN LISTS bases)
    if(path MATCHES "\\*")
      file(GLOB matches ${base}/${path})
      if(matches)
        set(found TRUE)
      endif()
    elseif(EXISTS ${base}/${path})
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

foreach(page IN LISTS pages ITEMS ${SOURCE_DIR}/README.md)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${page})
  get_filename_component(folder ${page} DIRECTORY)
  file(READ ${page} text)
  # Fenced blocks hold commands and examples, not paths of the tree.
  string(REGEX REPLACE "```[^`]*```" "" text "${text}")

  set(spans "")
  if(NOT name STREQUAL "README.md")
    string(REGEX MATCHALL "`[^`\n]+`" spans "${text}")
  endif()
  foreach(span IN LISTS spans)
    string(REGEX REPLACE "^`(.*)`$" "\\1" span "${span}")
    if(NOT span MATCHES "^[A-Za-z0-9._+*/-]+$")
      continue()
    endif()
    if(span MATCHES "/")
      math(EXPR checked "${checked} + 1")
      _exists("${span}" found)
      if(NOT found)
        string(APPEND problems "${name}: `${span}` does not exist\n")
      endif()
    elseif(span MATCHES "\\.(cpp|h|c|cmake|sh|py|md|txt|ini|map)$" AND NOT span STREQUAL "CMakeLists.txt"
           AND NOT span STREQUAL "manifest.ini")
      string(APPEND problems "${name}: `${span}` names a file without its folder\n")
    endif()
  endforeach()

  string(REGEX MATCHALL "\\]\\([^)#]+" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\]\\(" "" link "${link}")
    if(link MATCHES "^[a-z]+:")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT EXISTS ${folder}/${link})
      string(APPEND problems "${name}: the link to ${link} leads nowhere\n")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no path found in docs/*.md")
endif()
if(problems)
  message(FATAL_ERROR "paths the documentation names that are not there:\n${problems}")
endif()
message(STATUS "${checked} paths in docs/*.md, all there")
